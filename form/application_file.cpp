// Writing the application file, and its name on standard output.
#include "form/application_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/cp437_glyphs.h"
#include "form/exit_status.h"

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
// each; each ends in a comma but the last in that order (ZYX), which ends its line.
void append_capabilities(FileText* text, const ApplicationRecord* record, bool summary) {
    for (int position = 1; position <= capability_count; ++position) {
        for (int index = 0; index < capability_count; ++index) {
            if (capability_table[index].output_position != position || !record->capabilities[index]) {
                continue;
            }
            append(text, summary ? " " : "");
            append(text, capability_table[index].token);
            append(text, position == capability_count ? "\n" : ",");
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

bool write_all(int fd, const char* bytes, int length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, static_cast<size_t>(length));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<int>(written);
    }
    return true;
}

// A line on standard output; if that fails there is nowhere to say so.
void write_line(int fd, const char* text) {
    int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    if (write_all(fd, text, length)) {
        write_all(fd, "\n", 1);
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

// The bits a replacing file takes: those of the file it replaces, or an ordinary create's.
struct Replaced {
    bool existed;
    mode_t permissions;
};

// Whether name may be replaced, decided without following a link and without opening anything
// but a regular file: only a regular file that the user may write, or nothing at all.
bool may_replace(const char* name, Replaced* replaced) {
    struct stat status {};
    if (lstat(name, &status) != 0) {
        replaced->existed = false;
        replaced->permissions = 0666;  // less the umask, as for any new file
        return errno == ENOENT;
    }
    if (!S_ISREG(status.st_mode)) {
        return false;
    }
    // Swapped for something else since the look, it is refused here: no link is followed and no
    // FIFO waits for a reader.
    int file = open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    close(file);
    replaced->existed = true;
    replaced->permissions = status.st_mode & 0777;
    return regular;
}

// Creates a file named .NAME.NNNNNN beside the file, not yet taken, and gives it open for
// writing; -1 when none could be created.
int create_temporary(const char* name, const Replaced& replaced, char* temporary, int capacity) {
    unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761UL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long suffix =
            (seed + static_cast<unsigned long>(now.tv_nsec) + static_cast<unsigned long>(attempt)) % 1000000UL;
        std::snprintf(temporary, static_cast<std::size_t>(capacity), ".%s.%06lu", name, suffix);
        int file = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                        replaced.existed ? 0600 : replaced.permissions);
        if (file >= 0 || errno != EEXIST) {
            return file;
        }
    }
    return -1;
}

// Down to the drive itself: where the system has F_FULLFSYNC, fsync reaches only the drive's cache.
int flush_to_disk(int file) {
#ifdef F_FULLFSYNC
    if (fcntl(file, F_FULLFSYNC) == 0) {
        return 0;
    }
#endif
    return fsync(file);
}

// The whole content into the temporary file, on disk, then in place under its name.
bool write_and_rename(int file, const char* temporary, const char* name, const Replaced& replaced,
                      const char* content, int length) {
    bool written = write_all(file, content, length);
    if (written && replaced.existed && fchmod(file, replaced.permissions) != 0) {
        written = false;
    }
    if (written && flush_to_disk(file) != 0 && errno != EINVAL) {
        written = false;  // EINVAL: a file system that cannot sync, which is no fault of the data
    }
    if (close(file) != 0) {
        written = false;
    }
    if (written && rename(temporary, name) != 0) {
        written = false;
    }
    if (!written) {
        unlink(temporary);
        return false;
    }
    int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);  // the rename on disk too; a directory that cannot sync changes nothing
        close(directory);
    }
    return true;
}

// Signals that would end the program wait while the file is written, so that it is never left
// half written or beside a temporary; those of a fault in the program itself are never held.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

sigset_t hold_ending_signals() {
    sigset_t held;
    sigfillset(&held);
    for (int fault : fault_signals) {
        sigdelset(&held, fault);
    }
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    return before;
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

int write_application_file(Console* console, ApplicationRecord* record, int standard_output) {
    // A reader of standard output that has gone, or a file-size limit, is a failed write and no
    // reason to end: the file alone decides the exit status.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    console_clear(console);
    console_release_for_output(console);
    char shown_name[file_name_capacity * 3 + 1];
    host_name_of(record->file_name, shown_name, isatty(standard_output) == 1);
    write_line(standard_output, shown_name);
    char host_name[file_name_capacity * 3 + 1];
    host_name_of(record->file_name, host_name, false);
    sigset_t before = hold_ending_signals();
    // Always in the current directory: a name with a slash in it cannot be created here. The old
    // file, if any, stays whole until the new one is complete and takes its name.
    Replaced replaced{};
    char temporary[sizeof host_name + 16];
    int file = -1;
    if (!holds_slash(record->file_name) && may_replace(host_name, &replaced)) {
        file = create_temporary(host_name, replaced, temporary, static_cast<int>(sizeof temporary));
    }
    bool written = false;
    if (file >= 0) {
        cap_top_speed(record);
        char content[application_file_capacity];
        int length = format_application_file(record, content);
        written = write_and_rename(file, temporary, host_name, replaced, content, length);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (file < 0) {
        write_line(standard_output, "Error opening file.");
        return exit_status_file_not_written;
    }
    if (!written) {
        write_line(standard_output, "Error writing file.");
        return exit_status_file_not_written;
    }
    return exit_status_done;
}
