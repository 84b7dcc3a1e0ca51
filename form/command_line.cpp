// The options' texts: the help from the tables it tells of, the version from the build.
#include "form/command_line.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "console/exit_statuses.h"
#include "form/capability_table.h"

namespace {

// The help's words for a count, from the tables it tells of.
constexpr const char* count_words[] = {"no",    "one",  "two",   "three",  "four",   "five",  "six",
                                       "seven", "eight", "nine", "ten",    "eleven", "twelve"};

// The literals are joined at compile time, so the build has to define ORVANE_VERSION as a quoted
// string, not as a bare number.
constexpr char version_text[] = "orvane-appgen " ORVANE_VERSION "\n";

// The help, put together once from the tables it tells of: the capabilities' count and letters,
// and the exit statuses with what each means.
const char* help_text() {
    static char text[2048];
    // The first byte serves as the mark that the text is built: static storage starts as zeros,
    // and the usage line fills it on the first call. Later calls return the same buffer.
    if (text[0] != '\0') {
        return text;
    }
    char count[16];
    // The words run from 0 to 12, so the present nine capabilities give "nine", while a thirteenth
    // would give the digits "13".
    if (capability_count < static_cast<int>(std::size(count_words))) {
        std::snprintf(count, sizeof count, "%s", count_words[capability_count]);
    } else {
        std::snprintf(count, sizeof count, "%d", capability_count);
    }
    int length = std::snprintf(
        text, sizeof text,
        "Usage: orvane-appgen [--help | --version]\n"
        "\n"
        "Fills out an application to join the Orvane network of BBSes: a title menu, eight\n"
        "questions and a checklist of %s modem and mail capabilities, on an 80 x 25 PC screen\n"
        "drawn on the terminal (/dev/tty). Writes NAME.app in the current directory, NAME being\n"
        "the second word of the full name cut to 8 characters, and prints that name.\n"
        "\n"
        "Keys: at the menu 1 goes on and 2 quits. In an answer, Backspace, Left and Right edit\n"
        "and Enter ends it. At the checklist %c to %c tick or untick, Q writes the file.\n"
        "\n"
        "Exit status: ",
        count, capability_table[0].letter, capability_table[capability_count - 1].letter);
    // Each status line goes in where the last one ended, over its terminator. The length has to
    // stay below the buffer's size, because the room left is an unsigned difference; longer texts
    // need a larger buffer.
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        // Compared by address, so the last row of the table gets the full stop and the rows before
        // it a semicolon, whatever their number.
        bool last = &row == &exit_status_meanings[std::size(exit_status_meanings) - 1];
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%d %s%s", row.status,
                                row.meaning, last ? ".\n" : ";\n");
    }
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                  "\n"
                  "Options:\n"
                  "  --help     show this text and exit\n"
                  "  --version  show the version and exit\n"
                  "\n"
                  "The manual: man orvane-appgen\n");
    return text;
}

}  // namespace

// Starts at 1 to pass over the program's name. Words are compared whole and the search stops at
// the first match: "--version --help" shows the version, and "--helpme" leaves the form to run.
CommandLineRequest read_command_line(int argument_count, const char* const* arguments) {
    for (int index = 1; index < argument_count; ++index) {
        if (std::strcmp(arguments[index], "--help") == 0) {
            return CommandLineRequest::show_help;
        }
        if (std::strcmp(arguments[index], "--version") == 0) {
            return CommandLineRequest::show_version;
        }
    }
    return CommandLineRequest::run_form;
}

// Both texts have static storage, so the caller neither frees them nor has to copy them. A request
// without a case of its own would get the empty text.
const char* command_line_text(CommandLineRequest request) {
    switch (request) {
    case CommandLineRequest::show_help:
        return help_text();
    case CommandLineRequest::show_version:
        return version_text;
    case CommandLineRequest::run_form:
        break;
    }
    return "";
}
