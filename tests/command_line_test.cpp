// The options' texts: the help names every exit status by the number the program gives it, and
// says what the tables hold.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "seam/exit_statuses.h"
#include "form/capability_checklist.h"
#include "form/capability_table.h"
#include "form/command_line.h"
#include "unix/help_words.h"
#include "form/count_words.h"
#include "form/question_table.h"
#include "form/title_menu.h"
#include "unix/console_host.h"

namespace {

TEST(CommandLineText, HelpGivesEachExitStatusItsOwnNumber) {
    const std::string help = command_line_text(CommandLineRequest::show_help, &system_help_words);
    const struct {
        int status;
        const char* when;
    } cases[] = {
        {exit_status_done, " when 2 was pressed, the file was written or this text printed"},
        {exit_status_file_not_written, " when the file could not be created or written, or this text not printed"},
        {exit_status_no_terminal, " when there is no terminal"},
        {exit_status_terminal_lost, " when the terminal went away"},
    };
    for (const auto& test : cases) {
        std::string line = std::to_string(test.status) + test.when;
        size_t at = help.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_TRUE(at == 0 || help[at - 1] == ' ' || help[at - 1] == '\n') << line;
    }
}

// The options as the help lists them, in the words the README and the manual use of them.
TEST(CommandLineText, HelpListsBothOptionsAndWhatEachShows) {
    const std::string help = command_line_text(CommandLineRequest::show_help, &system_help_words);
    EXPECT_NE(help.find("Usage: orvane-appgen [--help | --version]\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\nOptions:\n  --help     show this text and exit\n  --version  show the version and exit\n"),
              std::string::npos)
        << help;
}

// The help against the tables it tells of, as the manual page is checked: the checklist's
// letters, the counts, the keys, and one line for each status, the last ending the list.
TEST(CommandLineText, HelpSaysWhatTheTablesHold) {
    const std::string help = command_line_text(CommandLineRequest::show_help, &system_help_words);
    const std::string first(1, capability_table[0].letter);
    const std::string last(1, capability_table[capability_count - 1].letter);
    EXPECT_NE(help.find("At the checklist " + first + " to " + last + " tick or untick, " +
                        std::string(1, checklist_save_key) + " writes the file."),
              std::string::npos)
        << help;
    EXPECT_NE(help.find(std::string("at the menu 1 goes on and ") + menu_quit_key + " quits."), std::string::npos) << help;
    EXPECT_NE(help.find(std::string("a title menu, ") + count_word(question_count) + "\nquestions"), std::string::npos)
        << help;
    EXPECT_NE(help.find(std::string("a checklist of ") + count_word(capability_count) + " modem"), std::string::npos)
        << help;
    const size_t rows = std::size(exit_status_meanings);
    for (size_t index = 0; index < rows; ++index) {
        const ExitStatusMeaning& row = exit_status_meanings[index];
        std::string meaning = row.meaning;
        size_t device = meaning.find("{device}");
        if (device != std::string::npos) {
            meaning.replace(device, 8, system_help_words.device);
        }
        std::string line = std::to_string(row.status) + " " + meaning + (index + 1 == rows ? ".\n" : ";\n");
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

}  // namespace
