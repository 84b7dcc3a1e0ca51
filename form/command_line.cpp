// The options' texts: the help from the tables it tells of, the version from the build.
#include "form/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "seam/exit_statuses.h"
#include "form/capability_checklist.h"
#include "form/capability_table.h"
#include "form/count_words.h"
#include "form/question_table.h"
#include "form/title_menu.h"

namespace {

constexpr char version_text[] = "orvane-appgen " ORVANE_VERSION "\n";

constexpr char help_head[] =
    "Usage: orvane-appgen [--help | --version]\n"
    "\n"
    "Fills out an application to join the Orvane network of BBSes: a title menu, %s\n"
    "questions and a checklist of %s modem and mail capabilities, on an 80 x 25 PC screen\n"
    "drawn on the terminal (/dev/tty). Writes NAME.app in the current directory, NAME being\n"
    "the second word of the full name cut to 8 characters, and prints that name.\n"
    "\n"
    "Keys: at the menu 1 goes on and %c quits. In an answer, Backspace, Left and Right edit\n"
    "and Enter ends it. At the checklist %c to %c tick or untick, %c writes the file.\n"
    "\n"
    "Exit status: ";
constexpr char help_status_line[] = "%d %s%s";
constexpr char help_tail[] =
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual: man orvane-appgen\n";

// A count's word, or its figure where there is no word; room for either.
struct CountText {
    char text[16];
};

CountText count_text(int count) {
    CountText made{};
    const char* word = count_word(count);
    if (word != nullptr) {
        std::snprintf(made.text, sizeof made.text, "%s", word);
    } else {
        std::snprintf(made.text, sizeof made.text, "%d", count);
    }
    return made;
}

// The most the help can take: its fixed texts whole (their formats' own letters counted as room),
// two counts, three keys, and each status's line with room for its number.
constexpr size_t help_room() {
    size_t room = sizeof help_head + sizeof help_tail + 2 * sizeof(CountText{}.text) + 3;
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        room += sizeof help_status_line + 12 + std::char_traits<char>::length(row.meaning) + 2;
    }
    return room;
}

// The help, put together once from the tables it tells of: the questions' and capabilities'
// counts, the keys, the capabilities' letters, and the exit statuses with what each means.
const char* help_text() {
    static char text[help_room()];
    if (text[0] != '\0') {
        return text;
    }
    int length = std::snprintf(text, sizeof text, help_head, count_text(question_count).text,
                               count_text(capability_count).text, menu_quit_key, capability_table[0].letter,
                               capability_table[capability_count - 1].letter, checklist_save_key);
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        bool last = &row == &exit_status_meanings[std::size(exit_status_meanings) - 1];
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), help_status_line, row.status,
                                row.meaning, last ? ".\n" : ";\n");
    }
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%s", help_tail);
    return text;
}

}  // namespace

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

// Through the C library's standard output, which on each system ends lines as its text does.
int print_command_line_text(CommandLineRequest request) {
    bool printed = std::fputs(command_line_text(request), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!printed) {
        std::fprintf(stderr, "orvane-appgen: cannot write to standard output: %s\n", std::strerror(errno));
        return exit_status_file_not_written;
    }
    return exit_status_done;
}
