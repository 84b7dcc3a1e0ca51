// The README and the manual page against the tables they tell of: the capabilities' count,
// letters, token order and line-ending token, the exit statuses, the colours, the number of
// questions and the menu's and the checklist's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "seam/exit_statuses.h"
#include "console/pc_colour_names.h"
#include "console/screen_helpers.h"
#include "form/capability_checklist.h"
#include "form/capability_table.h"
#include "form/command_line.h"
#include "unix/help_words.h"
#include "form/count_words.h"
#include "form/form_colours.h"
#include "form/form_layout.h"
#include "form/question_table.h"
#include "form/result_lines.h"
#include "form/title_menu.h"
#include "unix/key_decoder.h"

namespace {

// Holds the README, the manual pages and the design document to phrases built from the program's
// own tables and constants. A test composes the phrase, and expect_phrase or expect_no_phrase
// looks for it in the document and reports a mismatch together with the place the value comes
// from. Most tests read a document as one line so that phrases may wrap, while those for status
// lists and headings need the raw text, where line starts count. The strings here name those
// places and appear only in failure messages.
constexpr char capability_home[] = "form/capability_table.h";
constexpr char status_home[] = "seam/exit_statuses.h";
constexpr char bar_home[] = "field_bar_attribute in console/screen_helpers.h";
constexpr char colour_home[] = "form/form_colours.h";
constexpr char question_home[] = "form/question_table.h";
constexpr char layout_home[] = "form_rows in form/form_layout.h";
constexpr char menu_key_home[] = "menu_quit_key in form/title_menu.h";
constexpr char save_key_home[] = "checklist_save_key in form/capability_checklist.h";

std::string read_source_file(const char* name) {
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/" + name);
    // A file that cannot be opened yields an empty string, which the phrase checks report as a
    // document that cannot be read.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line breaks and runs of spaces as one space, so that a phrase may wrap anywhere.
std::string as_one_line(const std::string& text) {
    std::string joined;
    for (char c : text) {
        // Only line feeds and spaces are folded: "a \n  b" becomes "a b", while a tab stays as it
        // is.
        bool space = c == '\n' || c == ' ';
        if (!space || joined.empty() || joined.back() != ' ') {
            joined += space ? ' ' : c;
        }
    }
    return joined;
}

struct Document {
    // Not owned; it points to a string literal, or is copied from another Document that does.
    const char* name;
    std::string text;  // as one line
};

Document readme() { return {"README.md", as_one_line(read_source_file("README.md"))}; }
// Each host's manual page as the build makes it from doc/orvane-appgen.1.in.
std::string read_manual_page(const char* host) {
    // The host follows the macro directly, so the macro's text must already end with any separator
    // the path needs.
    std::ifstream in(std::string(ORVANE_MANUAL_PAGES) + host + ".1");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
constexpr const char* manual_hosts[] = {"unix", "windows"};
Document manual_page(const char* host) {
    // Any host other than "unix" is reported under the Windows name, so a third entry in
    // manual_hosts needs a name here as well.
    return {std::strcmp(host, "unix") == 0 ? "doc/orvane-appgen.1.in (Unix)" : "doc/orvane-appgen.1.in (Windows)",
            as_one_line(read_manual_page(host))};
}

void expect_phrase(const Document& document, const std::string& phrase, const char* home) {
    // ASSERT leaves only this helper, not the calling test, so the checks that follow still run.
    ASSERT_FALSE(document.text.empty()) << document.name << " cannot be read";
    if (document.text.find(phrase) == std::string::npos) {
        // A nonfatal failure, so that one run lists every phrase that has gone stale.
        ADD_FAILURE() << document.name << " should say \"" << phrase << "\", as " << home << " has it; change "
                      << document.name;
    }
}

// A phrase both hosts' manual pages must say.
void expect_manual_phrase(const std::string& phrase, const char* home) {
    for (const char* host : manual_hosts) {
        expect_phrase(manual_page(host), phrase, home);
    }
}

// A phrase the document must not say, since the table says otherwise.
void expect_no_phrase(const Document& document, const std::string& phrase, const std::string& right, const char* home) {
    // Without this an unreadable document would pass, since an empty text contains no unwanted
    // phrase.
    ASSERT_FALSE(document.text.empty()) << document.name << " cannot be read";
    if (document.text.find(phrase) != std::string::npos) {
        ADD_FAILURE() << document.name << " says \"" << phrase << "\", but " << home << " makes it \"" << right
                      << "\"; change " << document.name;
    }
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which the bytes of
        // non-ASCII text can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string letter(int index) { return std::string(1, capability_table[index].letter); }

std::string line_ending_token() {
    // The first capability that ends the line is the one named, so the documents can be checked
    // for a single such token.
    for (const Capability& capability : capability_table) {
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
    // The manual is compared as roff source, so the phrase carries the .BR macro and the quotes
    // around "to".
    expect_manual_phrase(".BR " + first + " \" to \" " + last, capability_home);

    // The help's count word is made from the table, so the manual's must be the same.
    const std::string help = command_line_text(CommandLineRequest::show_help, &system_help_words);
    const std::string before = "checklist of ";
    // The count is the word between "checklist of " and the next space of the help text.
    const size_t count_at = help.find(before) + before.size();
    const std::string count = help.substr(count_at, help.find(' ', count_at) - count_at);
    expect_manual_phrase("checklist of " + count + " modem and mail capabilities", capability_home);

    std::vector<std::string> tokens(capability_count);
    for (const Capability& capability : capability_table) {
        // Positions count from 1, so the token at output position 3 goes into slot 2. This lists
        // the tokens in output order, whatever the table's order, and needs the positions to run
        // from 1 to capability_count without repeats.
        tokens[static_cast<size_t>(capability.output_position - 1)] = capability.token;
    }
    std::string order = "order ";
    for (size_t index = 0; index < tokens.size(); ++index) {
        order += (index == 0 ? "" : ", ") + tokens[index];
    }
    // The full stop closes the list, so a manual naming one token too many fails too.
    expect_manual_phrase(order + ".", capability_home);

    const std::string ending = line_ending_token();
    expect_phrase(readme(), "(`" + ending + "`) is ticked", capability_home);
    expect_manual_phrase("unless " + ending + " is ticked", capability_home);
}

// The numbers a document's list of exit statuses gives, each a number right after the mark and
// ending there, between the list's heading and the next heading; the Windows host's codes, in
// hexadecimal, are none of them.
std::vector<int> statuses_listed(const std::string& text, const std::string& heading, const std::string& next_heading,
                                 const std::string& mark) {
    std::vector<int> statuses;
    size_t at = text.find(heading);
    // With no later heading the end is npos, and the list runs to the end of the text. A missing
    // heading leaves at as npos too, and the result is empty.
    const size_t end = at == std::string::npos ? at : text.find(next_heading, at + heading.size());
    // Searching from at + 1 and not from behind the heading lets the first mark share the
    // heading's final line break. When no mark is left, find gives npos, which is never below end,
    // so the loop stops.
    while (at != std::string::npos && (at = text.find(mark, at + 1)) < end) {
        size_t number_end = at + mark.size();
        // At the very end of the text the index equals size(), where std::string gives a null
        // character, and the loop stops there.
        while (std::isdigit(static_cast<unsigned char>(text[number_end]))) {
            ++number_end;
        }
        // A row starting "| 3 |" gives 3. A heading cell has no digits and is skipped, and so is a
        // code starting "0x", because its digit run ends at the x and not at a space.
        if (number_end > at + mark.size() && (text[number_end] == ' ' || text[number_end] == '\n')) {
            statuses.push_back(std::stoi(text.substr(at + mark.size())));
        }
    }
    return statuses;
}

TEST(Documents, ListEveryExitStatusOnce) {
    std::vector<int> statuses;
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        statuses.push_back(row.status);
    }
    // Comparing whole vectors catches a missing status, a repeated one and a changed order alike.
    EXPECT_EQ(statuses_listed(read_source_file("README.md"), "\n## Exit statuses\n", "\n## ", "\n| "), statuses)
        << "README.md's table of exit statuses should list those of " << status_home;
    for (const char* host : manual_hosts) {
        EXPECT_EQ(statuses_listed(read_manual_page(host), "\n.SH EXIT STATUS\n", "\n.SH ", "\n.TP\n.B "), statuses)
            << manual_page(host).name << "'s EXIT STATUS should list those of " << status_home;
    }
}

TEST(Documents, SayTheColoursTheScreensAreDrawnIn) {
    // Foreground first, in the form "white-on-blue", both taken from the one attribute the answer
    // fields are drawn with.
    const std::string bar = std::string(foreground_name(field_bar_attribute)) + "-on-" + background_name(field_bar_attribute);
    const std::string bar_background = background_name(field_bar_attribute);
    expect_phrase(readme(), "each with a " + bar + " bar under it", bar_home);
    expect_phrase(readme(), "each answer in its " + bar_background + " bar", bar_home);
    expect_manual_phrase("typed into a " + bar + " bar", bar_home);
    // The colour constants serve directly as indexes into pc_colour_names.
    expect_phrase(readme(), "the program's name in " + std::string(pc_colour_names[title_colour]), colour_home);
    expect_phrase(readme(), "the two choices in " + std::string(pc_colour_names[menu_colour]), colour_home);
    expect_phrase(readme(), "ticked in " + std::string(pc_colour_names[mark_colour]), colour_home);
    // Any other colour said of a bar is a sentence left stale.
    for (const Document& document : {readme(), manual_page("unix"), manual_page("windows")}) {
        for (const char* foreground : pc_colour_names) {
            for (const char* background : pc_colour_names) {
                std::string pair = std::string(foreground) + "-on-" + background;
                // Compares text, as bar is a std::string; each pairing of the named colours but
                // the right one is then forbidden.
                if (pair != bar) {
                    expect_no_phrase(document, pair, bar, bar_home);
                }
            }
            // A bar called by a single colour must be called by its background, so any other name
            // before " bar" is stale.
            std::string said = std::string(" ") + foreground + " bar";
            if (foreground != bar_background) {
                expect_no_phrase(document, said, " " + bar_background + " bar", bar_home);
            }
        }
    }
}

TEST(Documents, SayHowManyQuestionsTheTableHas) {
    // count_word gives null for a number it has no word for. The ASSERT must come first, since
    // building a std::string from null is undefined.
    ASSERT_NE(count_word(question_count), nullptr) << "no word for " << question_count << " in form/count_words.h";
    const std::string count = count_word(question_count);
    // Lowered because the count may begin a sentence and so be capitalised in the document.
    expect_phrase(Document{"README.md", lower_case(readme().text)}, "answers " + count + " questions", question_home);
    expect_phrase(Document{"README.md", lower_case(readme().text)}, "**questions.** " + count + " questions",
                  question_home);
    expect_manual_phrase("a title menu, " + count + " questions", question_home);
    for (const Document& document : {readme(), manual_page("unix"), manual_page("windows")}) {
        const Document lowered{document.name, lower_case(document.text)};
        for (const char* word : count_words) {
            if (word != count) {
                // The leading space keeps a count word from matching the tail of a longer word, as
                // "one" would in "none".
                expect_no_phrase(lowered, std::string(" ") + word + " questions", count + " questions", question_home);
            }
        }
    }
}

// The questions by what each asks for, in the table's order: "a, b, c and d".
TEST(Documents, ListTheQuestionsAsTheTableHasThem) {
    std::string list;
    for (int index = 0; index < question_count; ++index) {
        // The separator goes before each topic: with four questions, nothing before index 0, a
        // comma before 1 and 2, and " and " before 3.
        list += (index == 0 ? "" : index == question_count - 1 ? " and " : ", ") + std::string(question_table[index].topic);
    }
    // The colon and the full stop pin both ends of the list. The bar's colour is written out here,
    // so a change of field_bar_attribute has to be made in this phrase too.
    expect_phrase(readme(), "a white-on-blue bar under it: " + list + ".", question_home);
    expect_manual_phrase("The questions ask for " + list + ".", question_home);
}

// What the form's screens use, and what a terminal needs to show them whole.
TEST(Documents, SayTheRowsTheFormUses) {
    // The semicolon after the size in both phrases stops a shorter number from matching the start
    // of a longer one, as 2 would in 25.
    const std::string size = std::to_string(screen_columns) + " x " + std::to_string(form_rows);
    const Document design{"doc/design.md", as_one_line(read_source_file("doc/design.md"))};
    expect_phrase(readme(), "The screen needs " + size + ";", layout_home);
    expect_phrase(design, "Every row the program uses fits in " + size + ";", layout_home);
}

// Every line that says what stands beside the file, as the design's table of leftovers quotes it,
// for Smith.app.
TEST(Documents, DesignQuotesEveryLineAfterAResult) {
    const Document design{"doc/design.md", as_one_line(read_source_file("doc/design.md"))};
    for (const char* words : result_lines) {
        // This compares addresses, not text, so result_lines must hold the pointer line_in_the_way
        // itself. A line without {what} gets an empty word, and the others get one sample word
        // each.
        std::string what = std::strstr(words, "{what}") == nullptr ? "" : words == line_in_the_way ? in_the_way_words[1]
                                                                                                  : left_aside_words[0];
        char line[512];
        // The design has to quote the lines with these same sample arguments wherever a line uses
        // them.
        format_result_line(words, "Smith.app", (std::string("Smith.app") + kept_copy_suffix).c_str(), "NNNNNN",
                           what.c_str(), line, sizeof line);
        // The added quotation marks make the design quote the line whole, not merely contain it.
        expect_phrase(design, std::string("\"") + line + "\"", "form/result_lines.h");
    }
}

TEST(Documents, SayTheMenusAndTheChecklistsKeys) {
    const std::string quit(1, menu_quit_key);
    const std::string save(1, checklist_save_key);
    expect_phrase(readme(), "**" + quit + "** quits at once", menu_key_home);
    expect_phrase(readme(), "Any key other than " + quit + " goes on", menu_key_home);
    expect_phrase(readme(), "**" + save + "** saves and writes the file", save_key_home);
    // The macros stand on separate lines in the page; as_one_line turns the breaks into spaces,
    // hence ".TP .B" in the phrase.
    expect_manual_phrase("Any key other than .B " + quit + " does the same. .TP .B " + quit + " Quit at once",
                  menu_key_home);
    expect_manual_phrase(".TP .B " + save + " Save the choices and write the file", save_key_home);
    const std::string help = command_line_text(CommandLineRequest::show_help, &system_help_words);
    EXPECT_NE(help.find(quit + " quits"), std::string::npos) << help;
    EXPECT_NE(help.find(save + " writes the file"), std::string::npos) << help;
}

TEST(Documents, ReadmeTellsTheSysopFirst) {
    // What a sysop looks for, in this order, with how to quit or abandon a run within the first
    // screenfuls; the design comes after, in a document of its own.
    const std::string text = read_source_file("README.md");
    const char* const headings[] = {"## Run it", "## Using it", "## Quitting or abandoning a run", "## The file",
                                    "## Exit statuses", "## Install", "## For developers"};
    size_t at = 0;
    for (const char* heading : headings) {
        // The line breaks on both sides make the match a whole line, so a deeper heading or a
        // mention in running text does not count.
        size_t found = text.find(std::string("\n") + heading + "\n", at);
        EXPECT_NE(found, std::string::npos) << "README.md should have \"" << heading << "\" after the one before it";
        // A missing heading leaves the position where it was, so the later ones are still checked
        // against the last one found.
        at = found == std::string::npos ? at : found;
    }
    size_t abandoning = text.find("\n## Quitting or abandoning a run\n");
    size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(std::min(abandoning, text.size())), '\n')) + 2;
    EXPECT_LT(line, 100u) << "README.md tells how to abandon a run only at line " << line;
    EXPECT_NE(text.find("(doc/design.md)"), std::string::npos) << "README.md should link the design";
}

TEST(Documents, SayTheKeyDecodersTimes) {
    const Document design{"doc/design.md", as_one_line(read_source_file("doc/design.md"))};
    const char* home = "unix/key_decoder.h";
    expect_phrase(design, "ends within " + std::to_string(key_sequence_timeout_ms) + " ms of its last byte", home);
    expect_phrase(design, "an unfinished string of " + std::to_string(key_longest_pending) + " bytes or more", home);
    // Only the Unix page is checked, as the time belongs to the key decoder under unix/. It spells
    // out "milliseconds" where the design writes "ms".
    expect_phrase(manual_page("unix"), "within " + std::to_string(key_sequence_timeout_ms) + " milliseconds of its last byte",
                  home);
}

}  // namespace
