// The options' texts: the help names every exit status by the number the program gives it.
#include <gtest/gtest.h>

#include <string>

#include "form/command_line.h"
#include "console/exit_statuses.h"
#include "terminal/terminal_host.h"

namespace {

// Looks in the help text for each exit status followed by its explanation, with the number taken
// from the program's constants, so that renumbering a status without the help following it fails
// here.
TEST(CommandLineText, HelpGivesEachExitStatusItsOwnNumber) {
    const std::string help = command_line_text(CommandLineRequest::show_help);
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
        // The number must stand alone: a search for "1 when" would also succeed inside "11 when",
        // so a space, a line break or the start of the text must come before it.
        EXPECT_TRUE(at == 0 || help[at - 1] == ' ' || help[at - 1] == '\n') << line;
    }
}

}  // namespace
