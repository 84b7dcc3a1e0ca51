// What the README and the Windows manual page say of the Windows host, against its own values: the
// status an ending event gives, the line a double-click start waits under, the manual the help
// names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "windows/event_handlers.h"
#include "windows/help_words.h"

namespace {

std::string read_whole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line breaks and runs of spaces as one space, so that a phrase may wrap anywhere.
std::string as_one_line(const std::string& text) {
    std::string joined;
    for (char c : text) {
        bool space = c == '\n' || c == ' ' || c == '\r';
        if (!space || joined.empty() || joined.back() != ' ') {
            joined += space ? ' ' : c;
        }
    }
    return joined;
}

void expect_phrase(const std::string& name, const std::string& text, const std::string& phrase, const char* home) {
    ASSERT_FALSE(text.empty()) << name << " cannot be read";
    EXPECT_NE(as_one_line(text).find(phrase), std::string::npos)
        << name << " should say \"" << phrase << "\", as " << home << " has it";
}

const std::string readme_name = std::string(ORVANE_SOURCE_DIR) + "/README.md";
const std::string manual_name = std::string(ORVANE_MANUAL_PAGES) + "windows.1";

TEST(WindowsDocuments, SayTheStatusAnEndingEventGives) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%lX", static_cast<unsigned long>(control_exit_status));
    const char* home = "control_exit_status in windows/event_handlers.h";
    expect_phrase(readme_name, read_whole(readme_name), std::string("| ") + status + " |", home);
    expect_phrase(manual_name, read_whole(manual_name), std::string(".B ") + status + " Ctrl", home);
}

TEST(WindowsDocuments, SayTheLineADoubleClickStartWaitsUnder) {
    const char* home = "hold_line in windows/help_words.h";
    expect_phrase(readme_name, read_whole(readme_name), std::string("\"") + hold_line + "\"", home);
    expect_phrase(manual_name, read_whole(manual_name), std::string(".B ") + hold_line, home);
}

// The help's manual is the HTML page the zip holds beside the program (the zip's test unpacks it).
TEST(WindowsDocuments, NameTheManualTheHelpNames) {
    const std::string manual = system_help_words.manual;
    const size_t name_at = manual.find("orvane-appgen.");
    ASSERT_NE(name_at, std::string::npos) << manual;
    const std::string file = manual.substr(name_at, manual.find(',', name_at) - name_at);
    expect_phrase(readme_name, read_whole(readme_name), file, "system_help_words in windows/help_words.h");
    const std::string packer = std::string(ORVANE_SOURCE_DIR) + "/scripts/package-windows.sh";
    expect_phrase(packer, read_whole(packer), "/" + file, "system_help_words in windows/help_words.h");
}

}  // namespace
