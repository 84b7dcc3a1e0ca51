// The application file: the summary block and the proposed node-list line.
#pragma once

#include "console/console.h"
#include "form/application_record.h"
#include "seam/host_seam.h"
#include "seam/write_loop.h"

// Where the stage's lines go: the file's name, and an error's lines with what stays beside the
// file, to standard output; on a success that holds the name alone, and the notes go to standard
// error.
struct LineOutputs {
    int standard_output;
    int standard_error;
    const OutputCalls* calls;
};

// Clears the screen, prints the file name on standard output and writes the file in the current
// directory through calls, under holds. Gives the exit status: 0 when written, 1 when it could not
// be created or written.
int write_application_file(Console* console, ApplicationRecord* record, LineOutputs outputs, const FileCalls* calls,
                           const FileWriteHolds* holds);

// The speed cap: a top speed read as a number above 9600 becomes "9600".
void cap_top_speed(ApplicationRecord* record);

// The file's whole content into out (room for application_file_capacity bytes); gives its length.
constexpr int application_file_capacity = 1024;
int format_application_file(const ApplicationRecord* record, char* out);

// A name in code page 437 as the host has it: codes 128-255 as UTF-8, up to 3 bytes each. For a
// terminal the control codes become their glyphs too, as a PC screen shows them.
constexpr int host_name_capacity = file_name_capacity * 3 + 1;
void host_name_of(const char* name, char* out, bool for_terminal);
