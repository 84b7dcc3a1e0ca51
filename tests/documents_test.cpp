// The README and the manual page against the tables they tell of: the capabilities' count,
// letters, token order and line-ending token, and the exit statuses.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/exit_statuses.h"
#include "form/capability_table.h"
#include "form/command_line.h"

namespace {

// Builds the phrases and numbers that the documents should contain from the program's own tables
// and help text, then looks for them in the README and the manual page's source. Phrases are
// sought in text folded to one line, whereas the lists of exit statuses are read from the raw
// text, because their marks depend on line breaks. A table change that the documents do not follow
// therefore fails here, with a message naming the document and the header.
constexpr char capability_home[] = "form/capability_table.h";
constexpr char status_home[] = "console/exit_statuses.h";

// A file that cannot be opened gives an empty string, which expect_phrase reports as unreadable.
std::string read_source_file(const char* name) {
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line breaks and runs of spaces as one space, so that a phrase may wrap anywhere.
std::string as_one_line(const std::string& text) {
    std::string joined;
    for (char c : text) {
        bool space = c == '\n' || c == ' ';
        // A space is added only if the last character kept is not one, so "to", a line break, two
        // spaces and "D" become "to D". Tabs stay as they are.
        if (!space || joined.empty() || joined.back() != ' ') {
            joined += space ? ' ' : c;
        }
    }
    return joined;
}

struct Document {
    const char* name;
    std::string text;  // as one line
};

Document readme() { return {"README.md", as_one_line(read_source_file("README.md"))}; }
Document manual_page() { return {"doc/orvane-appgen.1.in", as_one_line(read_source_file("doc/orvane-appgen.1.in"))}; }

void expect_phrase(const Document& document, const std::string& phrase, const char* home) {
    // ASSERT leaves only this function, so the calling test goes on to its other phrases.
    ASSERT_FALSE(document.text.empty()) << document.name << " cannot be read";
    if (document.text.find(phrase) == std::string::npos) {
        ADD_FAILURE() << document.name << " should say \"" << phrase << "\", as " << home << " has it; change "
                      << document.name;
    }
}

std::string letter(int index) { return std::string(1, capability_table[index].letter); }

std::string line_ending_token() {
    for (const Capability& capability : capability_table) {
        // The first row with the flag set decides; with none the token is empty.
        if (capability.ends_line) {
            return capability.token;
        }
    }
    return "";
}

TEST(Documents, SayTheCapabilitiesAsTheTableHasThem) {
    const std::string first = letter(0);
    const std::string last = letter(capability_count - 1);
    expect_phrase(readme(), "Press a letter, " + first + " to " + last + " in either case", capability_home);
    // In the manual's source .BR alternates bold and roman, and the quotes keep the spaces around
    // "to".
    expect_phrase(manual_page(), ".BR " + first + " \" to \" " + last, capability_home);

    // The help's count word is made from the table, so the manual's must be the same.
    const std::string help = command_line_text(CommandLineRequest::show_help);
    const std::string before = "checklist of ";
    const size_t count_at = help.find(before) + before.size();
    // The word from just after "checklist of " up to the next space: "checklist of nine modem"
    // would give "nine".
    const std::string count = help.substr(count_at, help.find(' ', count_at) - count_at);
    expect_phrase(manual_page(), "checklist of " + count + " modem and mail capabilities", capability_home);

    std::vector<std::string> tokens(capability_count);
    for (const Capability& capability : capability_table) {
        // Positions count from 1 and follow the output rather than the table's rows, so position 3
        // goes to slot 2. They must run from 1 to capability_count without repeats, or a slot
        // stays empty or is overwritten.
        tokens[static_cast<size_t>(capability.output_position - 1)] = capability.token;
    }
    std::string order = "order ";
    for (size_t index = 0; index < tokens.size(); ++index) {
        order += (index == 0 ? "" : ", ") + tokens[index];
    }
    // The full stop makes the list end where the table does; a further token in the manual would
    // break the match.
    expect_phrase(manual_page(), order + ".", capability_home);

    const std::string ending = line_ending_token();
    expect_phrase(readme(), "(`" + ending + "`) is ticked", capability_home);
    expect_phrase(manual_page(), "unless " + ending + " is ticked", capability_home);
}

// The numbers a document's list of exit statuses gives, each a number right after the mark,
// between the list's heading and the next heading.
std::vector<int> statuses_listed(const std::string& text, const std::string& heading, const std::string& next_heading,
                                 const std::string& mark) {
    std::vector<int> statuses;
    size_t at = text.find(heading);
    // Without the heading nothing is searched and the list is empty; without a next heading the
    // search runs to the end of the text.
    const size_t end = at == std::string::npos ? at : text.find(next_heading, at + heading.size());
    // When no mark is left, find gives npos, which is never below end, so the loop stops even if
    // end is npos itself.
    while (at != std::string::npos && (at = text.find(mark, at + 1)) < end) {
        const size_t number_at = at + mark.size();
        // Passes over marked lines that do not begin with a number, such as a table's row of
        // column titles.
        if (std::isdigit(static_cast<unsigned char>(text[number_at]))) {
            // stoi stops at the first character that is not a digit, so "2 | text" gives 2.
            statuses.push_back(std::stoi(text.substr(number_at)));
        }
    }
    return statuses;
}

TEST(Documents, ListEveryExitStatusOnce) {
    // Compared as whole vectors, so a missing, repeated or reordered status fails as well as a
    // wrong one.
    std::vector<int> statuses;
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        statuses.push_back(row.status);
    }
    EXPECT_EQ(statuses_listed(read_source_file("README.md"), "\n## Exit statuses\n", "\n## ", "\n| "), statuses)
        << "README.md's table of exit statuses should list those of " << status_home;
    EXPECT_EQ(statuses_listed(read_source_file("doc/orvane-appgen.1.in"), "\n.SH EXIT STATUS\n", "\n.SH ",
                              "\n.TP\n.B "),
              statuses)
        << "doc/orvane-appgen.1.in's EXIT STATUS should list those of " << status_home;
}

}  // namespace
