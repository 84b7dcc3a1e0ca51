// Temporary directories for the tests' runs, removed when the test process ends, and reading back
// what a run left in them.
#pragma once

#include <string>

// A fresh temporary directory for one run's files.
std::string make_temporary_directory();
// The files in a directory, not counting those whose names begin with a dot.
int count_files(const std::string& directory);
// The names of everything in a directory, hidden ones too, sorted and separated by blanks.
std::string list_files(const std::string& directory);
// A file's whole content, or nothing when it cannot be read.
std::string read_whole_file(const std::string& path);
