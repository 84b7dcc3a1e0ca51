// A fresh directory of a test's own, made the current one for the test and removed after it,
// and reading back what a run left there.
#pragma once

#include <string>

#include <windows.h>

struct ScratchDirectory {
    wchar_t path[MAX_PATH];
    wchar_t caller[MAX_PATH];  // the current directory before
};

bool scratch_directory_enter(ScratchDirectory* scratch);
// Back to the caller's directory; the scratch one removed with everything in it.
void scratch_directory_leave(ScratchDirectory* scratch);

void write_scratch_file(const wchar_t* name, const std::string& content);
// The whole content, or "(none)" when the file cannot be read.
std::string read_scratch_file(const wchar_t* name);
// Every name in the current directory, sorted, separated by blanks.
std::string scratch_names();
