// The file layer's test fixture.
#include "tests/replacement_fixture.h"

#include <fstream>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "unix/system_file_calls.h"
#include "tests/deadlines.h"
#include "tests/temporary_files.h"

// Gives each test its own working directory and makes it writable by all, so that children running
// as other users can create files there. The remaining helpers use relative names and so depend on
// this chdir. They put old files in place, run the replacement, in this process or in a forked
// child, and look at what it left.
void FileReplacement::SetUp() {
    directory = make_temporary_directory();
    ASSERT_EQ(chdir(directory.c_str()), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
}

void FileReplacement::write_old(const char* name, const std::string& content, mode_t mode) {
    {
        // The inner scope closes the stream, so the content is written out before the mode
        // changes; chmod also makes the mode independent of the umask.
        std::ofstream old(name, std::ios::binary);
        old << content;
    }
    chmod(name, mode);
}

struct stat FileReplacement::status_of(const char* name) {
    // lstat reports a symbolic link itself, not its target.
    struct stat status {};
    lstat(name, &status);
    return status;
}

void FileReplacement::clear_directory() {
    std::string listing = list_files(".");
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find(' ', start);
        if (end == std::string::npos) {
            end = listing.size();
        }
        // Names are split at spaces, so a test's file names must not contain any.
        unlink(listing.substr(start, end - start).c_str());
        start = end + 1;
    }
}

Replacement FileReplacement::replace(const FileCalls* calls) {
    // The size leaves out the string's terminating zero.
    return replace_file("Smith.app", new_content, sizeof new_content - 1,
                        calls != nullptr ? calls : system_file_calls());
}

int FileReplacement::run_as(uid_t uid, gid_t gid, gid_t group, const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
        // Groups first and the user last: once setuid has given up root, the process may no longer
        // change its groups.
        if (setgroups(1, &group) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            _exit(99);
        }
        _exit(body());
    }
    int status = 0;
    if (!wait_for_child(child, &status, 5000, "the child run as another user") || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int FileReplacement::replace_as(uid_t uid, gid_t gid, gid_t group) {
    return run_as(uid, gid, group, [] {
        ReplaceResult result = replace().result;
        return result == ReplaceResult::written ? 0 : result == ReplaceResult::not_opened ? 1 : 2;
    });
}
