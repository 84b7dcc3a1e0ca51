// Every Windows call with which a file is put under a name, in one record: the entry passes the
// system's own, tests pass ones that fail, keep a log or end the run at a chosen call.
#pragma once

#include <windows.h>

struct FileCalls {
    // CreateFileW, with no security attributes and no template.
    HANDLE (*create)(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    BOOL (*information)(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
    BOOL (*read)(HANDLE file, void* bytes, DWORD count, DWORD* done);
    BOOL (*write)(HANDLE file, const void* bytes, DWORD count, DWORD* done);
    BOOL (*rewind)(HANDLE file);    // to the first byte
    BOOL (*cut_here)(HANDLE file);  // SetEndOfFile: nothing after the file pointer
    BOOL (*flush)(HANDLE file);     // FlushFileBuffers: on the drive itself
    BOOL (*close)(HANDLE file);
    // ReplaceFileW: replacement's content under name, which keeps its attributes, ACL and streams,
    // the old file left under backup.
    BOOL (*replace)(const wchar_t* name, const wchar_t* replacement, const wchar_t* backup);
    BOOL (*move)(const wchar_t* from, const wchar_t* to, DWORD flags);  // MoveFileExW
    BOOL (*remove)(const wchar_t* name);                                // DeleteFileW
    // SetFileInformationByHandle, FileDispositionInfo: the open file itself removed once its last
    // handle closes, under whatever name it stands then (the handle needs DELETE access), so that
    // another file at its old name is never the one removed.
    BOOL (*remove_open)(HANDLE file);
    DWORD (*last_error)();
    // A number for a temporary's name, another at each call as far as the system can tell.
    unsigned long (*name_number)();
};

