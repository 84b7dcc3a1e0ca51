// The options' texts, the version from the build.
#include "form/command_line.h"

#include <cstring>

namespace {

constexpr char help_text[] =
    "Usage: orvane-appgen [--help | --version]\n"
    "\n"
    "Fills out an application to join the Orvane network of BBSes: a title menu, eight\n"
    "questions and a checklist of nine modem and mail capabilities, on an 80 x 25 PC screen\n"
    "drawn on the terminal (/dev/tty). Writes NAME.app in the current directory, NAME being\n"
    "the second word of the full name cut to 8 characters, and prints that name.\n"
    "\n"
    "Keys: at the menu 1 goes on and 2 quits. In an answer, Backspace, Left and Right edit\n"
    "and Enter ends it. At the checklist A to I tick or untick, Q writes the file.\n"
    "\n"
    "Exit status: 0 when 2 was pressed, the file was written or this text printed;\n"
    "1 when the file could not be created or written, or this text not printed;\n"
    "2 when there is no terminal; 3 when the terminal went away.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual: man orvane-appgen\n";

constexpr char version_text[] = "orvane-appgen " ORVANE_VERSION "\n";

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
        return help_text;
    case CommandLineRequest::show_version:
        return version_text;
    case CommandLineRequest::run_form:
        break;
    }
    return "";
}
