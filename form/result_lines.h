// The lines that say what stands beside the file after a run, in one place: {name} stands for the
// file's name, {copy} for its copy's (the name and kept_copy_suffix), {number} for the six digits
// of a name of the program's own, {what} for what stood there. The design's table of leftovers
// quotes each (a test checks it).
#pragma once

#include <cstddef>

inline constexpr char line_copy_kept[] = "The old content is kept in {copy}.";
inline constexpr char line_copy_replaced[] =
    "{copy} is no longer this run's copy of the old content, and is left as it is.";
inline constexpr char line_copy_taken_away[] = "{copy}, this run's copy of the old content, was removed by another program.";
inline constexpr char line_copy_unknown[] =
    "{copy} could not be looked at to tell whether it is still this run's copy of the old content, and is left as "
    "it is.";
inline constexpr char line_left_aside[] =
    "What stood at {copy}, {what}, could not be put back there, and is left at .{copy}.{number}.";
inline constexpr char line_kept_beside[] = "The old content is kept in {copy}{number}.";
inline constexpr char line_kept_aside[] = "The old content is kept in .{copy}.{number}.";
inline constexpr char line_kept_aside_unsure[] = "The old content is kept in .{copy}.{number}, which may not be on disk.";
inline constexpr char line_content_lost[] =
    "The old content of {name} could not be kept: nothing more could be written beside it.";
inline constexpr char line_in_the_way[] =
    "{copy}, {what}, is in the way of the copy of the old content, and is left as it is.";
inline constexpr char line_earlier_copy[] = "{copy}, an earlier copy of the file, is left as it is.";
inline constexpr char line_same_file[] = "{copy}, another name of the file itself, is left as it is.";

// What stood in the way of the copy's name ({what} of line_in_the_way), by InTheWay, from file on.
inline constexpr const char* in_the_way_words[] = {"a file", "a directory", "a symbolic link",
                                                   "a FIFO, device or socket"};
// What was left where it was taken ({what} of line_left_aside): this run's copy, another program's
// file, or what could not be looked at.
inline constexpr const char* left_aside_words[] = {"this run's copy of the old content", "another program's file",
                                                   "what could not be looked at"};

// Every line, for the design's check.
inline constexpr const char* result_lines[] = {
    line_copy_kept,   line_copy_replaced,   line_copy_taken_away,  line_copy_unknown,  line_left_aside,
    line_kept_beside, line_kept_aside,      line_kept_aside_unsure, line_content_lost, line_in_the_way,
    line_earlier_copy, line_same_file,
};

// A line's words with its parts put in; out has room for capacity bytes, the terminator included.
void format_result_line(const char* words, const char* name, const char* copy, const char* number, const char* what,
                        char* out, size_t capacity);
