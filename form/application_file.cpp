// Writing the application file, and its name on standard output.
#include "form/application_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "console/cp437_glyphs.h"
#include "form/result_lines.h"
#include "seam/exit_statuses.h"

namespace {

constexpr int top_speed_cap = 9600;
constexpr char capped_speed[] = "9600";

// Appends text as it stands: answers are values, never formats.
struct FileText {
    char* bytes;
    int length;
};

void append(FileText* text, const char* part) {
    for (; *part != '\0' && text->length < application_file_capacity; ++part) {
        text->bytes[text->length++] = *part;
    }
}

// The tokens of the capabilities that are on, in the file's order. The summary puts a blank before
// each; each ends in a comma but ZYX's, which ends its line.
void append_capabilities(FileText* text, const ApplicationRecord* record, bool summary) {
    for (int position = 1; position <= capability_count; ++position) {
        for (int index = 0; index < capability_count; ++index) {
            if (capability_table[index].output_position != position || !record->capabilities[index]) {
                continue;
            }
            append(text, summary ? " " : "");
            append(text, capability_table[index].token);
            append(text, capability_table[index].ends_line ? "\n" : ",");
        }
    }
}

bool is_white_space(char character) {
    return character == ' ' || (character >= '\t' && character <= '\r');
}

// Leading white space, an optional sign, then decimal digits up to the first other character.
long speed_value(const char* speed) {
    while (is_white_space(*speed)) {
        ++speed;
    }
    bool negative = *speed == '-';
    if (*speed == '+' || *speed == '-') {
        ++speed;
    }
    long value = 0;
    for (; *speed >= '0' && *speed <= '9'; ++speed) {
        value = value * 10 + (*speed - '0');
    }
    return negative ? -value : value;
}

// A line on standard output, in parts; if that fails there is nowhere to say so.
void write_line(const OutputCalls* calls, int fd, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        size_t length = std::strlen(part);
        if (write_whole(calls->write, fd, part, length, nullptr, nullptr) != length) {
            return;
        }
    }
    write_whole(calls->write, fd, "\n", 1, nullptr, nullptr);
}

// The file's name as a line on standard output: as much as goes out at once, the rest (if any)
// once the file is in place, so that an output that takes nothing for now (a pipe whose reader
// waits) never holds the file back.
struct NameLine {
    char text[host_name_capacity + 1];
    size_t length;
    size_t sent;
    bool waiting;  // the output took nothing more for now; a failed one is given up
};

void send_what_goes_now(const OutputCalls* calls, int fd, NameLine* line) {
    line->sent = write_whole(calls->write_without_waiting, fd, line->text, line->length, nullptr, nullptr);
    line->waiting = line->sent < line->length && errno == EAGAIN;
}

void send_the_rest(const OutputCalls* calls, int fd, NameLine* line) {
    if (line->waiting) {
        write_whole(calls->write, fd, line->text + line->sent, line->length - line->sent, nullptr, nullptr);
    }
}

bool holds_slash(const char* name) {
    for (; *name != '\0'; ++name) {
        if (*name == '/') {
            return true;
        }
    }
    return false;
}

// Beside the error on standard output, why, as careful programs say it on standard error: the
// system's reason where a call gave one, else what kept the name from taking the file.
void say_why(const OutputCalls* calls, int fd, const char* file_name, const Replacement& replacement) {
    char name[host_name_capacity];
    host_name_of(file_name, name, calls->is_terminal(fd) == 1);
    const char* reason = replacement.error != 0  ? std::strerror(replacement.error)
                         : holds_slash(file_name) ? "the name would not be in the current directory"
                                                  : "the name is taken by something other than a regular file";
    write_line(calls, fd, {"orvane-appgen: ", name, replacement.error_at_copy ? kept_copy_suffix : "", ": ", reason});
}

// A line after the result, on notes.
struct ResultNotes {
    const OutputCalls* calls;
    int fd;
    const char* name;  // the file's, as the output shows it
};

void note(const ResultNotes& notes, const char* words, long number = -1, const char* what = "") {
    char digits[24] = "";
    if (number >= 0) {
        std::snprintf(digits, sizeof digits, "%06ld", number);
    }
    char copy[host_name_capacity + sizeof kept_copy_suffix];
    std::snprintf(copy, sizeof copy, "%s%s", notes.name, kept_copy_suffix);
    char line[host_name_capacity * 2 + 256];
    format_result_line(words, notes.name, copy, digits, what, line, sizeof line);
    write_line(notes.calls, notes.fd, {line});
}

static_assert(std::size(in_the_way_words) == static_cast<size_t>(InTheWay::other_kind),
              "a word for each thing that can stand in the way, after none");

// Each line that names what stands beside the file, as the replacement left it.
void say_what_is_beside(const ResultNotes& notes, const Replacement& replacement) {
    if (replacement.left_aside >= 0) {
        int kind = replacement.copy == KeptCopy::kept ? 0 : replacement.copy == KeptCopy::replaced ? 1 : 2;
        note(notes, line_left_aside, replacement.left_aside, left_aside_words[kind]);
    } else if (replacement.copy == KeptCopy::kept) {
        note(notes, line_copy_kept);
    } else if (replacement.copy == KeptCopy::replaced) {
        note(notes, line_copy_replaced);
    } else if (replacement.copy == KeptCopy::taken_away) {
        note(notes, line_copy_taken_away);
    } else if (replacement.copy == KeptCopy::unknown) {
        note(notes, line_copy_unknown);
    }
    if (replacement.kept_beside >= 0) {
        note(notes, line_kept_beside, replacement.kept_beside);
    } else if (replacement.kept_aside >= 0) {
        note(notes, replacement.kept_aside_on_disk ? line_kept_aside : line_kept_aside_unsure, replacement.kept_aside);
    } else if (replacement.content_lost) {
        note(notes, line_content_lost);
    }
    // What stood at NAME~ and kept the file from being rewritten, unless the line below says so.
    bool said_below = replacement.in_the_way == InTheWay::file && replacement.standing_copy != StandingCopy::none;
    if (replacement.in_the_way != InTheWay::none && !said_below) {
        note(notes, line_in_the_way, -1, in_the_way_words[static_cast<int>(replacement.in_the_way) - 1]);
    }
    if (replacement.standing_copy == StandingCopy::earlier_copy) {
        note(notes, line_earlier_copy);
    } else if (replacement.standing_copy == StandingCopy::same_file) {
        note(notes, line_same_file);
    }
}

}  // namespace

void cap_top_speed(ApplicationRecord* record) {
    if (speed_value(record->top_speed) > top_speed_cap) {
        for (int index = 0; index < static_cast<int>(sizeof capped_speed); ++index) {
            record->top_speed[index] = capped_speed[index];
        }
    }
}

int format_application_file(const ApplicationRecord* record, char* out) {
    FileText text{out, 0};
    const char* summary[][2] = {
        {"Name      : ", record->full_name}, {"BBS       : ", record->bbs_name},
        {"Software  : ", record->software},  {"BBS Number: ", record->phone},
    };
    for (const auto& line : summary) {
        append(&text, line[0]);
        append(&text, line[1]);
        append(&text, "\n");
    }
    append(&text, "Location  : ");
    append(&text, record->city);
    append(&text, ", ");
    append(&text, record->state);
    append(&text, "\nReason    : ");
    append(&text, record->reason);
    append(&text, "\nFlags     :");
    append_capabilities(&text, record, true);
    const char* node_list[] = {"\n,999,", record->bbs_name, ",", record->city, "_", record->state, ",",
                               record->full_name, ",", record->phone, ",", record->top_speed, ","};
    for (const char* part : node_list) {
        append(&text, part);
    }
    append_capabilities(&text, record, false);
    return text.length;
}

void host_name_of(const char* name, char* out, bool for_terminal) {
    for (; *name != '\0'; ++name) {
        unsigned char code = static_cast<unsigned char>(*name);
        bool control = code < 0x20 || code == 0x7F;
        if (code < 0x80 && !(control && for_terminal)) {
            *out++ = *name;
        } else {
            out += utf8_encode(cp437_glyph(code), out);
        }
    }
    *out = '\0';
}

int write_application_file(Console* console, ApplicationRecord* record, LineOutputs outputs, const FileCalls* calls,
                           const FileWriteHolds* holds) {
    // A reader of standard output that has gone is a failed write and no reason to end: the file
    // alone decides the exit status.
    holds->fail_writes_to_output();
    console_clear(console);
    console_release_for_output(console);
    NameLine name{};
    host_name_of(record->file_name, name.text, outputs.calls->is_terminal(outputs.standard_output) == 1);
    name.length = std::strlen(name.text);
    name.text[name.length++] = '\n';
    char host_name[host_name_capacity];
    host_name_of(record->file_name, host_name, false);
    // The name and the file under one hold of the signals that would end the program, so that one
    // that comes once the name is out takes effect only with the file in place; a name that must
    // wait for its output goes out after the file, when such a signal may end the program at once.
    holds->hold();
    send_what_goes_now(outputs.calls, outputs.standard_output, &name);
    // Always in the current directory: a name with a slash in it cannot be created here.
    Replacement replacement{};
    if (!holds_slash(record->file_name)) {
        cap_top_speed(record);
        char content[application_file_capacity];
        int length = format_application_file(record, content);
        replacement = replace_file(host_name, content, static_cast<size_t>(length), calls);
    }
    holds->release();
    send_the_rest(outputs.calls, outputs.standard_output, &name);
    if (replacement.result == ReplaceResult::not_opened) {
        write_line(outputs.calls, outputs.standard_output, {"Error opening file."});
    } else if (replacement.result == ReplaceResult::not_written) {
        write_line(outputs.calls, outputs.standard_output, {"Error writing file."});
    }
    bool written = replacement.result == ReplaceResult::written;
    if (!written) {
        say_why(outputs.calls, outputs.standard_error, record->file_name, replacement);
    }
    int notes = written ? outputs.standard_error : outputs.standard_output;
    char copy_name[host_name_capacity];
    host_name_of(record->file_name, copy_name, outputs.calls->is_terminal(notes) == 1);
    say_what_is_beside(ResultNotes{outputs.calls, notes, copy_name}, replacement);
    return written ? exit_status_done : exit_status_file_not_written;
}

void format_result_line(const char* words, const char* name, const char* copy, const char* number, const char* what,
                        char* out, size_t capacity) {
    struct Part {
        const char* marker;
        const char* text;
    } const parts[] = {{"{name}", name}, {"{copy}", copy}, {"{number}", number}, {"{what}", what}};
    size_t length = 0;
    auto put = [&](char character) {
        if (length + 1 < capacity) {
            out[length++] = character;
        }
    };
    while (*words != '\0') {
        const Part* found = nullptr;
        for (const Part& part : parts) {
            if (std::strncmp(words, part.marker, std::strlen(part.marker)) == 0) {
                found = &part;
            }
        }
        if (found == nullptr) {
            put(*words++);
            continue;
        }
        for (const char* text = found->text; *text != '\0'; ++text) {
            put(*text);
        }
        words += std::strlen(found->marker);
    }
    out[length] = '\0';
}
