// The tests' scratch directories on Windows.
#include "tests/windows/scratch_directory.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// Files and subdirectories alike are listed, by bare name. The list is complete and the search
// closed before the caller sees it, so the caller can delete entries while walking it. A search
// that cannot start gives an empty list.
std::vector<std::wstring> names_in(const wchar_t* directory) {
    std::vector<std::wstring> names;
    std::wstring pattern = std::wstring(directory) + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileW has already filled in the first entry, so the body runs before the next one
    // is asked for.
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The order of a search depends on the file system; sorting makes the listing the same
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool scratch_directory_enter(ScratchDirectory* scratch) {
    wchar_t temporary[MAX_PATH];
    // The caller's directory is noted before anything changes, since scratch_directory_leave goes
    // back to it.
    if (GetCurrentDirectoryW(MAX_PATH, scratch->caller) == 0 || GetTempPathW(MAX_PATH, temporary) == 0) {
        return false;
    }
    // CreateDirectoryW fails on a name that exists, so a leftover directory is passed over, not
    // reused: in process 4242, orvane-test-4242-0 is tried first, then orvane-test-4242-1.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::swprintf(scratch->path, MAX_PATH, L"%lsorvane-test-%lu-%u", temporary,
                      static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        if (CreateDirectoryW(scratch->path, nullptr)) {
            return SetCurrentDirectoryW(scratch->path) != FALSE;
        }
    }
    return false;
}

void scratch_directory_leave(ScratchDirectory* scratch) {
    // Windows does not remove a directory that is a process's current one, so the way out comes
    // first.
    SetCurrentDirectoryW(scratch->caller);
    for (const std::wstring& name : names_in(scratch->path)) {
        std::wstring path = std::wstring(scratch->path) + L"\\" + name;
        // DeleteFileW refuses a read-only file, so the attribute is cleared beforehand.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    // This removes only an empty directory, hence after the files.
    RemoveDirectoryW(scratch->path);
}

void write_scratch_file(const wchar_t* name, const std::string& content) {
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

std::string read_scratch_file(const wchar_t* name) {
    // Sharing reads, writes and deletion lets the open succeed beside a handle that is still
    // writing the file, if that handle shares reading.
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "(none)";
    }
    std::string content;
    char piece[4096];
    DWORD done = 0;
    // At the end of the file ReadFile succeeds with no bytes, which ends the loop: 5000 bytes
    // arrive as 4096, then 904, then 0.
    while (ReadFile(file, piece, sizeof piece, &done, nullptr) && done > 0) {
        content.append(piece, done);
    }
    CloseHandle(file);
    return content;
}

std::string scratch_names() {
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    std::string listed;
    for (const std::wstring& name : names_in(here)) {
        // One UTF-16 unit needs at most three bytes in UTF-8, so the longest name fits.
        char bytes[MAX_PATH * 3];
        // With -1 the closing null is converted and counted too: "a.txt" gives 6, and 5 bytes are
        // kept.
        int length = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
        listed += (listed.empty() ? "" : " ") + std::string(bytes, length > 0 ? static_cast<size_t>(length - 1) : 0);
    }
    return listed;
}
