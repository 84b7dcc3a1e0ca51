// The seam between the program's core and a host: every call a host provides the core, each with
// its contract. The Unix host (unix/) and the Windows host (windows/) each provide all of it; the
// entry (entries/) fills the records from its host and hands them in, and the core reaches its
// host through nothing else.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "console/console_types.h"

struct ConsoleScreen;  // console/console.h: the 80 x 25 screen model

// ---- Keys and frames ----

// The console model's host, handed to console_start. The model calls nothing else of the host's,
// and calls these only from the program's one thread.
struct ConsoleDevice {
    // Called by console_read_key and console_read_char whenever they need a key. Brings what the
    // console shows into line with screen before any wait for a key: the rows that changed, the
    // bells it holds (then cleared), the cursor where it stands and as visible as it is; a key
    // already waiting may be given before that, so that typing ahead never waits on the screen.
    // Then gives one key as a PC keyboard gives it, with no echo. Never returns without a key:
    // where the console has gone it puts back what it can and ends the program with
    // exit_status_terminal_lost; where the program can never have it, exit_status_no_terminal.
    KeyStroke (*read_key)(void* context, ConsoleScreen* screen);
    // Called once, by the file stage, after the last screen and before any line on standard
    // output: shows screen, then hands the console back for those lines: the caller's modes and
    // colours, the cursor visible at the start of the row below the last that shows anything (or
    // a new row where none is below). After it nothing more is drawn and read_key is not called.
    void (*release_for_output)(void* context, ConsoleScreen* screen);
    void* context;  // the host's own record, handed back on each call
};

// ---- The file ----

// Each host's own record of the system calls with which it puts a file under a name (unix/
// file_calls.h, windows/file_calls.h): the entry passes the system's own (system_file_calls
// below), tests pass ones that fail, keep a log or end the process at a chosen call. The core
// only hands it on to replace_file.
struct FileCalls;

enum class ReplaceResult {
    written,
    not_opened,   // the name cannot take the file, or its old content could not be kept: nothing is changed
    not_written,  // the content could not be put on disk: the old file is as it was, or kept (KeptCopy::kept)
};

// What stood at the kept copy's name (NAME~) before the run; it is left as it is.
enum class StandingCopy {
    none,
    earlier_copy,  // a file of its own: a copy an earlier run kept
    same_file,     // a second name of the file itself
};

// What became of this run's copy of the old content, NAME~, which the lines after the result name.
enum class KeptCopy {
    none,        // none was made, or it was removed once the new content or the old was in place
    kept,        // it stays beside the file, holding the whole old content
    taken_away,  // it was still needed (the old content could not be put back), but another program removed it
    replaced,    // another program put a file of its own at its name meanwhile; that file is left as it is
    unknown,     // what stands at its name could not be looked at: it is left as it is, removed on no guess
};

// What stood in the way of the copy's name (NAME~) where the in-place path needed it, so that the
// file could not be rewritten; it is left as it is.
enum class InTheWay {
    none,
    file,           // a file of its own (an earlier copy, or one another program made meanwhile)
    directory,
    symbolic_link,
    other_kind,     // a FIFO, a device or a socket
};

// As it stands before anything is tried: nothing opened, nothing changed.
struct Replacement {
    ReplaceResult result = ReplaceResult::not_opened;
    StandingCopy standing_copy = StandingCopy::none;
    KeptCopy copy = KeptCopy::none;
    // Where NAME~ was taken away or replaced while the old content still needed it (it could not be
    // put back): the number of the name it was written to from the copy still open, NAME~NNNNNN,
    // or -1; content_lost when no such file could be written either.
    long kept_beside = -1;
    bool content_lost = false;
    // Where the old content, written out whole beside the file, could not be given its own name, or
    // not said to be on disk (its flush or close failed): it stays under the temporary name it was
    // written to, .NAME~.NNNNNN, with this number, never removed; -1 where none.
    long kept_aside = -1;
    bool kept_aside_on_disk = false;
    // Where what stood at NAME~ was taken away to be looked at and could not be put back: the number
    // of the name it stays under, .NAME~.NNNNNN, or -1; copy says what it is.
    long left_aside = -1;
    InTheWay in_the_way = InTheWay::none;
    int error = 0;  // the reason (errno) the call that decided a failure gave; 0 where none did
    bool error_at_copy = false;  // that call was about NAME~, not the name
};

// The kept copy's name is the file's with this after it, as editors name their backups.
constexpr char kept_copy_suffix[] = "~";

// Called once, by the file stage, under the holds below. Puts content (length bytes) under name in
// the current directory, flushed to the drive with its name, so that after any failure, kill or
// power cut the old content is whole under the name or in a copy beside it that the result
// names, and nothing beside the file but a temporary of the host's own (.NAME.NNNNNN) is left by
// a kill. A new file gets the mode a new file of the user's gets; an old one keeps what it
// carries (owner, mode, links, access lists). Links, directories, devices and the like at the
// name are refused untouched (not_opened). The name is in the host's own encoding (UTF-8).
Replacement replace_file(const char* name, const char* content, size_t length, const FileCalls* calls);

// ---- Standard output and standard error ----

// As write(2): gives the bytes taken (at least 1), or -1 with errno set.
using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t count);

// The calls with which the file stage writes its lines, each on a C descriptor (1 and 2).
struct OutputCalls {
    WriteCall write;  // waits while the output is full
    // Never waits: -1 with errno EAGAIN where the output takes nothing now (a pipe whose reader is
    // not reading yet, or one that cannot say whether it has room), so that the name can go out
    // as far as it goes and the rest once the file is in place.
    WriteCall write_without_waiting;
    int (*is_terminal)(int fd);  // 1 when fd is the console or a terminal, where a control code shows as its glyph
};

// ---- The holds around the file's write ----

// What keeps anything from outside (a signal, a control event) from ending the program halfway
// through the file. The file stage calls fail_writes_to_output once, when it takes over standard
// output: from then on a reader of standard output that has gone, or a size limit, makes a
// failed write rather than an end. Then hold before the file's name goes out and release once the
// file is in place, once each: meanwhile whatever would end the program waits, and takes effect
// at the release.
struct FileWriteHolds {
    void (*fail_writes_to_output)();
    void (*hold)();
    void (*release)();
};

// ---- The help's words for the system ----

// What the help says that differs from one system to another; each host has its own
// (help_words.h), which the entry hands to the help.
struct HelpWords {
    const char* screen;  // where the screen is drawn, after "an 80 x 25 PC screen"
    const char* device;  // what it is drawn on, in the exit statuses' lines ({device})
    const char* manual;  // where the manual is, the help's last line
};

// ---- For the entry: the system's own records ----

const FileCalls* system_file_calls();
const OutputCalls* system_output_calls();
