// The options' texts: the help from the tables it tells of, the version from the build.
#include "form/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "seam/exit_statuses.h"
#include "seam/write_loop.h"
#include "form/capability_checklist.h"
#include "form/capability_table.h"
#include "form/count_words.h"
#include "form/question_table.h"
#include "form/title_menu.h"

namespace {

// The literals are joined at compile time, so the build has to define ORVANE_VERSION as a quoted
// string, not as a bare number.
constexpr char version_text[] = "orvane-appgen " ORVANE_VERSION "\n";

constexpr char help_head[] =
    "Usage: orvane-appgen [--help | --version]\n"
    "\n"
    "Fills out an application to join the Orvane network of BBSes: a title menu, %s\n"
    "questions and a checklist of %s modem and mail capabilities, on an 80 x 25 PC screen\n"
    "%s. Writes NAME.app in the current directory, NAME being\n"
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
    "%s\n";

// Room for each of the system's words (HelpWords) and for a status's meaning with its device.
constexpr size_t word_room = 128;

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
// two counts, three keys, the system's words, and each status's line with room for its number.
constexpr size_t help_room() {
    size_t room = sizeof help_head + sizeof help_tail + 2 * sizeof(CountText{}.text) + 3 + 3 * word_room;
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        room += sizeof help_status_line + 12 + std::char_traits<char>::length(row.meaning) + word_room + 2;
    }
    return room;
}

// A status's meaning with the device it is about put in.
struct Meaning {
    char text[word_room * 2];
};

Meaning meaning_on(const char* meaning, const char* device) {
    constexpr char marker[] = "{device}";
    Meaning made{};
    const char* at = std::strstr(meaning, marker);
    if (at == nullptr) {
        std::snprintf(made.text, sizeof made.text, "%s", meaning);
    } else {
        std::snprintf(made.text, sizeof made.text, "%.*s%s%s", static_cast<int>(at - meaning), meaning, device,
                      at + sizeof marker - 1);
    }
    return made;
}

// The help, put together once from the tables it tells of: the questions' and capabilities'
// counts, the keys, the capabilities' letters, and the exit statuses with what each means; in the
// system's words.
const char* help_text(const HelpWords* words) {
    static char text[help_room()];
    if (text[0] != '\0') {
        return text;
    }
    int length = std::snprintf(text, sizeof text, help_head, count_text(question_count).text,
                               count_text(capability_count).text, words->screen, menu_quit_key,
                               capability_table[0].letter, capability_table[capability_count - 1].letter,
                               checklist_save_key);
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        bool last = &row == &exit_status_meanings[std::size(exit_status_meanings) - 1];
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), help_status_line, row.status,
                                meaning_on(row.meaning, words->device).text, last ? ".\n" : ";\n");
    }
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length), help_tail, words->manual);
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

const char* command_line_text(CommandLineRequest request, const HelpWords* words) {
    switch (request) {
    case CommandLineRequest::show_help:
        return help_text(words);
    case CommandLineRequest::show_version:
        return version_text;
    case CommandLineRequest::run_form:
        break;
    }
    return "";
}

// Through the host's output calls, which on each system end lines as its text does and say why a
// write failed as its C library would.
int print_command_line_text(CommandLineRequest request, const HelpWords* words, const OutputCalls* calls) {
    const char* text = command_line_text(request, words);
    size_t length = std::strlen(text);
    if (write_whole(calls->write, 1, text, length, nullptr, nullptr) != length) {
        char line[160];
        std::snprintf(line, sizeof line, "orvane-appgen: cannot write to standard output: %s\n", std::strerror(errno));
        write_whole(calls->write, 2, line, std::strlen(line), nullptr, nullptr);
        return exit_status_file_not_written;
    }
    return exit_status_done;
}
