// The tests' temporary directories and the helpers that read them back.
#include "tests/temporary_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Makes temporary directories, remembers them in one shared list and deletes them when the process
// exits normally; the other helpers list and read what a run left behind. The first
// make_temporary_directory call registers the cleanup, and a mutex guards the list while
// directories are being added.
std::vector<std::string>& temporary_directories() {
    static std::vector<std::string> directories;
    return directories;
}

// A result other than 0 would end the walk, so the first entry that cannot be removed stops the
// cleanup of its directory.
int remove_entry(const char* path, const struct stat*, int, FTW*) {
    return remove(path);
}

void remove_temporary_directories() {
    for (const std::string& directory : temporary_directories()) {
        // FTW_DEPTH visits a directory after its contents, when it is empty enough to remove;
        // FTW_PHYS keeps the walk from following symbolic links out of it.
        nftw(directory.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

}  // namespace

std::string make_temporary_directory() {
    static std::mutex making;  // tests that trace in parallel make directories from many threads
    std::lock_guard<std::mutex> hold(making);
    // mkdtemp writes the name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/orvane-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::abort();
    }
    // This call constructs the list before atexit registers the handler, so at exit the handler
    // runs before the list is destroyed.
    if (temporary_directories().empty()) {
        std::atexit(remove_temporary_directories);  // each test process cleans up after itself
    }
    temporary_directories().emplace_back(made);
    return made;
}

int count_files(const std::string& directory) {
    int count = 0;
    DIR* folder = opendir(directory.c_str());
    // A directory that cannot be opened ends the loop at once and counts as 0.
    while (dirent* entry = folder != nullptr ? readdir(folder) : nullptr) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    if (folder != nullptr) {
        closedir(folder);
    }
    return count;
}

std::string list_files(const std::string& directory) {
    std::vector<std::string> names;
    DIR* folder = opendir(directory.c_str());
    while (dirent* entry = folder != nullptr ? readdir(folder) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (folder != nullptr) {
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) {
        listing += (listing.empty() ? "" : " ") + name;
    }
    return listing;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

