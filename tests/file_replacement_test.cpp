// Replacing the application file: a new file's permission bits, what an old file keeps (owner,
// group, extended attributes, links), the order of the calls, every failure of a call leaving the
// old file whole and no temporary, and a fault signal during the write.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "form/file_replacement.h"
#include "terminal/system_file_calls.h"
#include "tests/deadlines.h"
#include "tests/temporary_files.h"

namespace {

constexpr char new_content[] = "the new application";
constexpr int new_length = sizeof new_content - 1;
constexpr uid_t nobody = 65534;
constexpr uid_t someone = 54321;  // a user with no name, that only root can become
constexpr gid_t their_group = 54322;

class FileReplacement : public testing::Test {
protected:
    void SetUp() override {
        directory = make_temporary_directory();
        ASSERT_EQ(chdir(directory.c_str()), 0);
        ASSERT_EQ(chmod(".", 0777), 0);
    }

    static void write_old(const char* name, const std::string& content, mode_t mode = 0644) {
        std::ofstream old(name, std::ios::binary);
        old << content;
        old.close();
        chmod(name, mode);
    }

    static struct stat status_of(const char* name) {
        struct stat status {};
        stat(name, &status);
        return status;
    }

    ReplaceResult replace(const FileCalls* calls = system_file_calls()) {
        return replace_file("Smith.app", new_content, new_length, calls);
    }

    // Replaces Smith.app in a child that runs as uid and gid, with group as a supplementary group
    // too; gives the child's exit code: 0 written, 1 not opened, 2 not written.
    int replace_as(uid_t uid, gid_t gid, gid_t group) {
        pid_t child = fork();
        if (child == 0) {
            if (setgroups(1, &group) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
                _exit(99);
            }
            ReplaceResult result = replace();
            _exit(result == ReplaceResult::written ? 0 : result == ReplaceResult::not_opened ? 1 : 2);
        }
        int status = 0;
        if (!wait_for_child(child, &status, 5000, "the replacing child") || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    std::string directory;
};

TEST_F(FileReplacement, NewFileTakesTheUmaskFrom0666) {
    const struct {
        mode_t mask;
        mode_t mode;
    } cases[] = {{000, 0666}, {002, 0664}, {022, 0644}, {077, 0600}};
    for (const auto& test : cases) {
        unlink("Smith.app");
        mode_t before = umask(test.mask);
        ReplaceResult result = replace();
        umask(before);
        ASSERT_EQ(result, ReplaceResult::written);
        EXPECT_EQ(status_of("Smith.app").st_mode & 07777, test.mode) << "umask " << std::oct << test.mask;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    }
    EXPECT_EQ(list_files("."), "Smith.app");
}

TEST_F(FileReplacement, RootReplacingAUsersFileLeavesItTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    write_old("Smith.app", "the user's old application");
    ASSERT_EQ(chown("Smith.app", nobody, their_group), 0);
    ASSERT_EQ(replace(), ReplaceResult::written);
    struct stat status = status_of("Smith.app");
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_gid, their_group);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app") << "the old content's copy is gone";
}

TEST_F(FileReplacement, GroupMemberReplacingAFileLeavesItTheOwners) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    write_old("Smith.app", "the owner's old application", 0664);
    ASSERT_EQ(chown("Smith.app", nobody, their_group), 0);
    ASSERT_EQ(replace_as(someone, someone, their_group), 0);
    struct stat status = status_of("Smith.app");
    EXPECT_EQ(status.st_uid, nobody) << "the owner would get Error opening file. on their own file";
    EXPECT_EQ(status.st_gid, their_group);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app");
}

TEST_F(FileReplacement, ExtendedAttributesStay) {
    write_old("Smith.app", "old");
    const char value[] = "kept";
    if (setxattr("Smith.app", "user.orvane", value, sizeof value, 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
    }
    ASSERT_EQ(replace(), ReplaceResult::written);
    char read_back[16] = {};
    EXPECT_EQ(getxattr("Smith.app", "user.orvane", read_back, sizeof read_back), static_cast<ssize_t>(sizeof value));
    EXPECT_STREQ(read_back, value);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app");
}

TEST_F(FileReplacement, HardLinksStayLinkedAndSeeTheNewContent) {
    write_old("Smith.app", "an old application much longer than the new one");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    ASSERT_EQ(replace(), ReplaceResult::written);
    EXPECT_EQ(status_of("Smith.app").st_nlink, 2u);
    EXPECT_EQ(status_of("Smith.app").st_ino, status_of("Other.app").st_ino);
    EXPECT_EQ(read_whole_file("Other.app"), new_content);
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

TEST_F(FileReplacement, WritableFileInADirectoryThatTakesNoNewFileIsRewrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    write_old("Smith.app", "old", 0666);
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_EQ(replace_as(someone, someone, someone), 0);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app");
    ASSERT_EQ(unlink("Smith.app"), 0);
    EXPECT_EQ(replace_as(someone, someone, someone), 1) << "a new file there cannot be created";
}

// The calls as made, for the order; and one call made to fail: its every use, or only its nth.
std::vector<std::string> call_log;
std::string failing;
int failing_use = 0;
int uses = 0;

bool fails(const char* call) {
    call_log.emplace_back(call);
    if (failing == call && (failing_use == 0 || ++uses == failing_use)) {
        errno = EIO;
        return true;
    }
    return false;
}

int logged_open(const char* path, int flags, mode_t mode) {
    bool temporary = path[0] == '.' && path[1] != '\0';
    if (temporary && failing == "free_name") {
        errno = EEXIST;
        return -1;
    }
    call_log.emplace_back(std::string("open ") + (temporary ? "temporary" : path));
    return system_file_calls()->open(path, flags, mode);
}
int logged_change_mode(int fd, mode_t mode) {
    return fails("change_mode") ? -1 : system_file_calls()->change_mode(fd, mode);
}
int logged_flush(int fd) {
    return fails("flush") ? -1 : system_file_calls()->flush_to_disk(fd);
}
int logged_close(int fd) {
    system_file_calls()->close(fd);
    return fails("close") ? -1 : 0;
}
int logged_rename(const char* from, const char* to) {
    return fails("rename") ? -1 : system_file_calls()->rename(from, to);
}
int logged_truncate(int fd, off_t length) {
    return fails("truncate") ? -1 : system_file_calls()->truncate(fd, length);
}

FileCalls logged_calls() {
    FileCalls calls = *system_file_calls();
    calls.open = logged_open;
    calls.change_mode = logged_change_mode;
    calls.flush_to_disk = logged_flush;
    calls.close = logged_close;
    calls.rename = logged_rename;
    calls.truncate = logged_truncate;
    return calls;
}

TEST_F(FileReplacement, TemporaryIsOnDiskBeforeTheRenameAndTheDirectoryAfter) {
    write_old("Smith.app", "old");
    call_log.clear();
    failing.clear();
    FileCalls calls = logged_calls();
    ASSERT_EQ(replace(&calls), ReplaceResult::written);
    std::vector<std::string> expected = {"open Smith.app", "open temporary", "close", "change_mode", "flush",
                                         "close", "rename", "open .", "flush", "close"};
    EXPECT_EQ(testing::PrintToString(call_log), testing::PrintToString(expected));
}

TEST_F(FileReplacement, EveryFailingCallLeavesTheOldFileWholeAndNoTemporary) {
    for (const char* call : {"change_mode", "flush", "close", "rename", "free_name"}) {
        write_old("Smith.app", "the old application");
        call_log.clear();
        failing = call;
        failing_use = 0;
        FileCalls calls = logged_calls();
        EXPECT_EQ(replace(&calls), ReplaceResult::not_written) << call;
        EXPECT_EQ(read_whole_file("Smith.app"), "the old application") << call;
        EXPECT_EQ(list_files("."), "Smith.app") << call;
    }
    failing.clear();
}

// Rewritten in place (two links), a failure while the new content goes in puts the old content
// back and removes its copy; one while the copy is made changes nothing. The copy's truncate and
// flush come first, the rewrite's second.
TEST_F(FileReplacement, FailureInPlacePutsTheOldContentBack) {
    const struct {
        const char* call;
        int use;
    } cases[] = {{"truncate", 1}, {"flush", 1}, {"truncate", 2}, {"flush", 2}};
    for (const auto& test : cases) {
        const char* call = test.call;
        write_old("Smith.app", "the old application, longer than the new one");
        ASSERT_EQ(link("Smith.app", "Other.app"), 0);
        call_log.clear();
        failing = call;
        failing_use = test.use;
        uses = 0;
        FileCalls calls = logged_calls();
        ReplaceResult result = replace(&calls);
        failing.clear();
        EXPECT_EQ(result, ReplaceResult::not_written) << call << " " << test.use;
        EXPECT_EQ(read_whole_file("Other.app"), "the old application, longer than the new one") << call << " " << test.use;
        EXPECT_EQ(list_files("."), "Other.app Smith.app") << call << " " << test.use;
        unlink("Other.app");
    }
}

// A fault signal sent while the content is being written removes the temporary, then ends the
// program as it would have; the old file is as it was.
TEST_F(FileReplacement, FaultSignalDuringTheWriteRemovesTheTemporary) {
    for (int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGTRAP, SIGSYS}) {
        write_old("Smith.app", "the old application");
        pid_t child = fork();
        if (child == 0) {
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            FileCalls calls = *system_file_calls();
            static int raised;
            raised = signal_number;
            calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
                ssize_t written = system_file_calls()->write(fd, bytes, count / 2);
                kill(getpid(), raised);
                return written;
            };
            replace(&calls);
            _exit(0);
        }
        int status = 0;
        ASSERT_TRUE(wait_for_child(child, &status, 5000, "the child sent a fault signal"));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "wait status " << status;
        EXPECT_EQ(read_whole_file("Smith.app"), "the old application") << signal_number;
        EXPECT_EQ(list_files("."), "Smith.app") << signal_number;
    }
}

}  // namespace
