// Replacing a file: a new file's permission bits, what an old file keeps (owner, group, every mode
// bit, extended attributes, inode flags, links), the old files whose content cannot be kept, and a
// kept copy from an earlier run.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

#include "unix/system_file_calls.h"
#include "tests/replacement_fixture.h"
#include "tests/temporary_files.h"

namespace {

TEST_F(FileReplacement, NewFileTakesTheUmaskFrom0666) {
    const struct {
        mode_t mask;
        mode_t mode;
    } cases[] = {{000, 0666}, {002, 0664}, {022, 0644}, {077, 0600}};
    for (const auto& test : cases) {
        unlink("Smith.app");
        mode_t before = umask(test.mask);
        ReplaceResult result = replace().result;
        umask(before);
        ASSERT_EQ(result, ReplaceResult::written);
        EXPECT_EQ(status_of("Smith.app").st_mode & 07777, test.mode) << "umask " << std::oct << test.mask;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    }
    EXPECT_EQ(list_files("."), "Smith.app");
}

// Set-user-ID, set-group-ID and sticky bits too, whichever way the file is replaced.
TEST_F(FileReplacement, EveryModeBitStays) {
    for (mode_t mode : {0640u, 0600u, 04755u, 02755u, 01644u, 06711u}) {
        write_old("Smith.app", "old", mode);
        if ((status_of("Smith.app").st_mode & 07777) != mode) {
            continue;  // this user may not set it
        }
        ASSERT_EQ(replace().result, ReplaceResult::written) << std::oct << mode;
        EXPECT_EQ(status_of("Smith.app").st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content);
        EXPECT_EQ(list_files("."), "Smith.app");
    }
}

TEST_F(FileReplacement, RootReplacingAUsersFileLeavesItTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    write_old("Smith.app", "the user's old application");
    ASSERT_EQ(chown("Smith.app", nobody, their_group), 0);
    ASSERT_EQ(replace().result, ReplaceResult::written);
    struct stat status = status_of("Smith.app");
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_gid, their_group);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app") << "the old content's copy is gone";
}

// A group member's replacement, of someone else's file or of their own in a group other than
// the one a new file would get, keeps the file's owner and group.
TEST_F(FileReplacement, GroupOfAnOldFileStays) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    for (uid_t owner : {nobody, someone}) {
        clear_directory();
        write_old("Smith.app", "the owner's old application", 0664);
        ASSERT_EQ(chown("Smith.app", owner, their_group), 0);
        ASSERT_EQ(replace_as(someone, someone, their_group), 0) << owner;
        struct stat status = status_of("Smith.app");
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, their_group) << owner;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content);
        EXPECT_EQ(list_files("."), "Smith.app");
    }
}

TEST_F(FileReplacement, ExtendedAttributesStay) {
    write_old("Smith.app", "old");
    const char value[] = "kept";
    if (setxattr("Smith.app", "user.orvane", value, sizeof value, 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
    }
    ASSERT_EQ(replace().result, ReplaceResult::written);
    char read_back[16] = {};
    EXPECT_EQ(getxattr("Smith.app", "user.orvane", read_back, sizeof read_back), static_cast<ssize_t>(sizeof value));
    EXPECT_STREQ(read_back, value);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app");
}

#if defined(FS_IOC_SETFLAGS)
// The flags that chattr sets, each tried where the file system takes it.
TEST_F(FileReplacement, InodeFlagsStay) {
    const struct {
        const char* letter;
        int flag;
    } cases[] = {{"d", FS_NODUMP_FL}, {"A", FS_NOATIME_FL}, {"S", FS_SYNC_FL},
                 {"s", FS_SECRM_FL},  {"u", FS_UNRM_FL},    {"c", FS_COMPR_FL}};
    int tried = 0;
    for (const auto& test : cases) {
        clear_directory();
        write_old("Smith.app", "old");
        int file = open("Smith.app", O_RDONLY);
        int flags = 0;
        bool taken = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= test.flag, true) &&
                     ioctl(file, FS_IOC_SETFLAGS, &flags) == 0 && ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags & test.flag) != 0;
        close(file);
        if (!taken) {
            continue;
        }
        ++tried;
        ASSERT_EQ(replace().result, ReplaceResult::written) << test.letter;
        file = open("Smith.app", O_RDONLY);
        flags = 0;
        EXPECT_EQ(ioctl(file, FS_IOC_GETFLAGS, &flags), 0);
        close(file);
        EXPECT_NE(flags & test.flag, 0) << test.letter;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content) << test.letter;
        EXPECT_EQ(list_files("."), "Smith.app") << test.letter;
    }
    if (tried == 0) {
        GTEST_SKIP() << "this file system takes none of the flags";
    }
}
#endif

TEST_F(FileReplacement, HardLinksStayLinkedAndSeeTheNewContent) {
    write_old("Smith.app", "an old application much longer than the new one");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    ASSERT_EQ(replace().result, ReplaceResult::written);
    EXPECT_EQ(status_of("Smith.app").st_nlink, 2u);
    EXPECT_EQ(status_of("Smith.app").st_ino, status_of("Other.app").st_ino);
    EXPECT_EQ(read_whole_file("Other.app"), new_content);
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

// A file only its owner may read, with a second name, is rewritten beside a copy of its old
// content that is as private as it is, whatever the umask would give a new file.
TEST_F(FileReplacement, PrivateFileWithASecondNameIsRewrittenBesideAPrivateCopy) {
    write_old("Smith.app", "an old application, for its owner's eyes alone");
    ASSERT_EQ(chmod("Smith.app", 0600), 0);
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    mode_t caller_umask = umask(022);
    Replacement replacement = replace();
    umask(caller_umask);
    EXPECT_EQ(replacement.result, ReplaceResult::written);
    EXPECT_EQ(read_whole_file("Other.app"), new_content);
    EXPECT_EQ(status_of("Smith.app").st_mode & 07777, 0600u);
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

// A user's own file that they may write but not read, with nothing a renamed copy would lose,
// needs no copy of its content: it is replaced as any other, and keeps its mode.
TEST_F(FileReplacement, OwnWriteOnlyFileIsReplaced) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user, whom the mode binds";
    }
    write_old("Smith.app", "the old application", 0200);
    ASSERT_EQ(chown("Smith.app", someone, someone), 0);
    EXPECT_EQ(replace_as(someone, someone, someone), 0);
    struct stat status = status_of("Smith.app");
    EXPECT_EQ(status.st_mode & 07777, 0200u);
    EXPECT_EQ(status.st_uid, someone);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Smith.app");
}

// The copy of a sparse old file, and the old content put back from it, keep its holes: they take
// no more room than the old file does, so a file system with little room left can still take them.
TEST_F(FileReplacement, SparseOldFileIsCopiedWithItsHoles) {
    constexpr off_t size = 32LL << 20;
    const struct {
        off_t offset;
        const char* data;
    } islands[] = {{0, "the start"}, {10LL << 20, "the middle"}, {size - (1 << 20), "a hole after"}};
    int old = open("Smith.app", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(old, 0);
    for (const auto& island : islands) {
        ASSERT_EQ(pwrite(old, island.data, std::strlen(island.data), island.offset),
                  static_cast<ssize_t>(std::strlen(island.data)));
    }
    ASSERT_EQ(ftruncate(old, size), 0);
    close(old);
    if (status_of("Smith.app").st_blocks * 512 >= (1 << 20)) {
        GTEST_SKIP() << "this file system keeps no holes";
    }
    std::string content_before = read_whole_file("Smith.app");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);  // rewritten in place, beside a copy
    for (bool put_back : {false, true}) {
        static blkcnt_t copy_blocks;
        static off_t copy_size;
        static bool failing_write;
        copy_blocks = -1;
        failing_write = put_back;
        FileCalls calls = *system_file_calls();
        calls.truncate = [](int fd, off_t length) {
            if (length == 0) {  // the old file cut: the copy is whole by now
                struct stat copy {};
                lstat("Smith.app~", &copy);
                copy_blocks = copy.st_blocks;
                copy_size = copy.st_size;
            }
            return system_file_calls()->truncate(fd, length);
        };
        calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
            if (failing_write && count == sizeof new_content - 1) {
                errno = EIO;
                return -1;
            }
            return system_file_calls()->write(fd, bytes, count);
        };
        Replacement replacement = replace(&calls);
        EXPECT_EQ(copy_size, size) << "put back: " << put_back;
        EXPECT_LT(copy_blocks * 512, 1 << 20) << "put back: " << put_back;
        if (put_back) {
            EXPECT_EQ(replacement.result, ReplaceResult::not_written);
            EXPECT_LT(status_of("Smith.app").st_blocks * 512, 1 << 20);
            EXPECT_TRUE(read_whole_file("Smith.app") == content_before) << "the old content is not back";
        } else {
            EXPECT_EQ(replacement.result, ReplaceResult::written);
            EXPECT_EQ(read_whole_file("Smith.app"), new_content);
            write_old("Other.app", "");  // the old content again, through the same two links
            int again = open("Other.app", O_WRONLY);
            for (const auto& island : islands) {
                ASSERT_EQ(pwrite(again, island.data, std::strlen(island.data), island.offset),
                          static_cast<ssize_t>(std::strlen(island.data)));
            }
            ASSERT_EQ(ftruncate(again, size), 0);
            close(again);
        }
        EXPECT_NE(replacement.copy, KeptCopy::kept);
        EXPECT_EQ(list_files("."), "Other.app Smith.app");
    }
}

// An empty old file, replaced by a renamed copy or rewritten in place beside an empty copy.
TEST_F(FileReplacement, EmptyOldFileIsReplaced) {
    for (bool in_place : {false, true}) {
        clear_directory();
        write_old("Smith.app", "");
        if (in_place) {
            ASSERT_EQ(link("Smith.app", "Other.app"), 0);
        }
        Replacement replacement = replace();
        EXPECT_EQ(replacement.result, ReplaceResult::written) << "in place: " << in_place;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content) << "in place: " << in_place;
        EXPECT_EQ(list_files("."), in_place ? "Other.app Smith.app" : "Smith.app") << "in place: " << in_place;
    }
}

// Where a failure could not leave the old content whole anywhere, nothing is changed: a file the
// user may write but not read, of another user; a writable file in a directory that takes no new
// file; a file whose copy's name is taken.
TEST_F(FileReplacement, OldContentThatCannotBeKeptRefusesTheFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const struct {
        const char* what;
        mode_t file_mode;
        mode_t directory_mode;
    } cases[] = {{"unreadable", 0602, 0777}, {"directory takes no new file", 0666, 0755}};
    for (const auto& test : cases) {
        chmod(".", 0777);
        clear_directory();
        write_old("Smith.app", "the old application", test.file_mode);
        ASSERT_EQ(chmod(".", test.directory_mode), 0);
        EXPECT_EQ(replace_as(someone, someone, someone), 1) << test.what;
        EXPECT_EQ(read_whole_file("Smith.app"), "the old application") << test.what;
        EXPECT_EQ(list_files("."), "Smith.app") << test.what;
    }
    chmod(".", 0777);
}

TEST_F(FileReplacement, CopyNameTakenRefusesAnInPlaceRewrite) {
    write_old("Smith.app", "the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    write_old("Smith.app~", "an earlier copy");
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::not_opened);
    EXPECT_EQ(replacement.standing_copy, StandingCopy::earlier_copy);
    EXPECT_NE(replacement.copy, KeptCopy::kept);
    EXPECT_EQ(read_whole_file("Smith.app"), "the old application");
    EXPECT_EQ(read_whole_file("Smith.app~"), "an earlier copy");
    EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~");
}

// A kept copy from an earlier run is reported and left; one that is no regular file is not a copy.
TEST_F(FileReplacement, EarlierCopyIsReportedAndLeft) {
    write_old("Smith.app", "the old application");
    write_old("Smith.app~", "an earlier copy");
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::written);
    EXPECT_EQ(replacement.standing_copy, StandingCopy::earlier_copy);
    EXPECT_EQ(read_whole_file("Smith.app~"), "an earlier copy");
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    ASSERT_EQ(unlink("Smith.app~"), 0);
    ASSERT_EQ(mkdir("Smith.app~", 0755), 0);
    EXPECT_EQ(replace().standing_copy, StandingCopy::none);
    ASSERT_EQ(rmdir("Smith.app~"), 0);
    EXPECT_EQ(replace().standing_copy, StandingCopy::none);
}

// The system's own record: each piece reaches the system, not a stand-in that always succeeds.
TEST_F(FileReplacement, SystemCallsReachTheSystem) {
    const FileCalls* calls = system_file_calls();
    errno = 0;
    EXPECT_EQ(calls->flush_to_disk(-1), -1);
    EXPECT_EQ(errno, EBADF);
    write_old("Smith.app", "old");
    int file = open("Smith.app", O_RDWR);
    unsigned long flags = 1234;
    EXPECT_EQ(calls->inode_flags(file, &flags), 0);
    EXPECT_NE(flags, 1234u);
    EXPECT_EQ(calls->carries_attributes(file), 0);
    const char value[] = "x";
    if (fsetxattr(file, "user.orvane", value, sizeof value, 0) == 0) {
        EXPECT_EQ(calls->carries_attributes(file), 1);
    }
    EXPECT_EQ(calls->flush_to_disk(file), 0);
    close(file);
    EXPECT_EQ(calls->inode_flags(-1, &flags), -1);
    // What keeps no inode flags, a pipe as a file system without them, has none: no cannot-tell.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    flags = 1234;
    EXPECT_EQ(calls->inode_flags(ends[0], &flags), 0);
    EXPECT_EQ(flags, 0u);
    close(ends[0]);
    close(ends[1]);
}

// A listing of extended attributes that the file system cannot make, as on a FUSE one that keeps
// none, says the file carries none, so that the old file is replaced as any other; only another
// failure leaves it "cannot tell", for the rewrite in place.
TEST(AttributeListing, FileSystemWithoutAttributesCarriesNone) {
    const struct {
        long size;
        int error;
        int says;
    } cases[] = {{0, 0, 0}, {12, 0, 1}, {-1, ENOTSUP, 0}, {-1, EOPNOTSUPP, 0}, {-1, EIO, -1}, {-1, EACCES, -1}};
    for (const auto& test : cases) {
        EXPECT_EQ(attributes_listed(test.size, test.error), test.says) << test.size << " " << std::strerror(test.error);
    }
}

}  // namespace
