// The application file: its bytes, the speed cap, the name on standard output, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "form/application_file.h"
#include "form/form_colours.h"
#include "unix/system_file_calls.h"
#include "unix/event_handlers.h"
#include "tests/deadlines.h"
#include "tests/reference_glyphs.h"
#include "tests/temporary_files.h"
#include "tests/scripted_console.h"

namespace {

// The Unix host's holds, as the entry passes them.
constexpr FileWriteHolds signal_holds{signals_fail_writes_to_output, signals_hold_while_writing,
                                      signals_release_after_writing};

enum Token { V32, V32B, V42, V42B, HST, H14, H16, ZYX, CM };  // capability table rows A to I

// The answers of the worked examples, as the editors store them.
ApplicationRecord example_record(const char* speed, std::initializer_list<Token> on) {
    ApplicationRecord record{};
    std::strcpy(record.full_name, "John_Smith");
    std::strcpy(record.bbs_name, "The_Night_Owl");
    std::strcpy(record.software, "Homebrew");
    std::strcpy(record.top_speed, speed);
    std::strcpy(record.phone, "1-612-555-0142");
    std::strcpy(record.city, "Saint_Paul");
    std::strcpy(record.state, "MN");
    std::strcpy(record.reason, "More_mail");
    std::strcpy(record.file_name, "Smith.app");
    for (Token token : on) {
        record.capabilities[token] = true;
    }
    return record;
}

const char summary_lines[] =
    "Name      : John_Smith\n"
    "BBS       : The_Night_Owl\n"
    "Software  : Homebrew\n"
    "BBS Number: 1-612-555-0142\n"
    "Location  : Saint_Paul, MN\n"
    "Reason    : More_mail\n";

const char node_list_start[] = ",999,The_Night_Owl,Saint_Paul_MN,John_Smith,1-612-555-0142,";

class ApplicationFile : public testing::Test {
protected:
    void SetUp() override {
        directory = make_temporary_directory();
        ASSERT_EQ(chdir(directory.c_str()), 0);
        ASSERT_EQ(pipe(output), 0);
        ASSERT_EQ(pipe(errors), 0);
        scripted_console_start(&console, &script);
    }
    void TearDown() override {
        for (int fd : {output[0], output[1], errors[0], errors[1]}) {
            close(fd);
        }
    }

    // An earlier run's Smith.app, with this content.
    static void write_old_application(const std::string& content) {
        std::ofstream old("Smith.app", std::ios::binary);
        old << content;
    }

    // What a pipe's reader gets once its writing end is closed.
    static std::string drain(int pipe_fds[2]) {
        close(pipe_fds[1]);
        pipe_fds[1] = -1;
        char buffer[512];
        ssize_t length = read(pipe_fds[0], buffer, sizeof buffer);
        return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    }

    int write_file(ApplicationRecord* record, const FileCalls* calls = system_file_calls()) {
        int status = write_application_file(&console, record, LineOutputs{output[1], errors[1], system_output_calls()}, calls, &signal_holds);
        standard_output = drain(output);
        standard_error = drain(errors);
        return status;
    }

    // Both pipes anew, for another run.
    void reopen_pipes() {
        for (int fd : {output[0], output[1], errors[0], errors[1]}) {
            close(fd);
        }
        ASSERT_EQ(pipe(output), 0);
        ASSERT_EQ(pipe(errors), 0);
    }

    std::string directory;
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    std::string standard_output;
    std::string standard_error;
    KeyScript script;
    Console console;
};

TEST_F(ApplicationFile, WorkedExampleWithoutZyxEndsWithAComma) {
    ApplicationRecord record = example_record("14400", {V32, V32B, V42, V42B});
    console_set_attribute(&console, text_attribute(mark_colour, form_background));  // as a mark leaves it
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(read_whole_file("Smith.app"),
              std::string(summary_lines) + "Flags     : V32, V32B, V42, V42B,\n" + node_list_start +
                  "9600,V32,V32B,V42,V42B,");
    EXPECT_EQ(standard_output, "Smith.app\n");
    EXPECT_STREQ(record.top_speed, "9600");
    EXPECT_EQ(console_cell(&console, 1, 1).attribute, text_attribute(mark_colour, form_background));  // cleared in it
    EXPECT_EQ(script.releases, 1);
}

// The name is on standard output before the file is created, where standard output takes it at
// once: a reader sees which file is being written.
TEST_F(ApplicationFile, NameIsOutBeforeTheFileIsCreated) {
    static int reader;
    static std::string seen;
    reader = output[0];
    seen = "not created";
    FileCalls calls = *system_file_calls();
    calls.open = [](const char* path, int flags, mode_t mode) {
        if ((flags & O_CREAT) != 0 && seen == "not created") {
            int waiting = 0;
            ioctl(reader, FIONREAD, &waiting);
            seen = std::to_string(waiting) + " bytes waiting";
        }
        return system_file_calls()->open(path, flags, mode);
    };
    ApplicationRecord record = example_record("2400", {});
    ASSERT_EQ(write_file(&record, &calls), 0);
    EXPECT_EQ(seen, std::to_string(std::strlen("Smith.app\n")) + " bytes waiting");
    EXPECT_EQ(standard_output, "Smith.app\n");
}

TEST_F(ApplicationFile, WorkedExampleWithZyxEndsWithALineFeed) {
    ApplicationRecord record = example_record("2400", {CM, HST, ZYX});
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(read_whole_file("Smith.app"), std::string(summary_lines) + "Flags     : CM, HST, ZYX\n\n" + node_list_start +
                                           "2400,CM,HST,ZYX\n");
}

TEST_F(ApplicationFile, FlagsLineForNoneAllAndOnlyZyx) {
    const struct {
        std::initializer_list<Token> on;
        const char* flags;
        const char* end;
    } cases[] = {
        {{}, "Flags     :\n", "2400,"},
        {{V32, V32B, V42, V42B, HST, H14, H16, ZYX, CM},
         "Flags     : CM, V32, V32B, V42, V42B, HST, H14, H16, ZYX\n\n", "2400,CM,V32,V32B,V42,V42B,HST,H14,H16,ZYX\n"},
        {{ZYX}, "Flags     : ZYX\n\n", "2400,ZYX\n"},
        {{H16, CM}, "Flags     : CM, H16,\n", "2400,CM,H16,"},
    };
    for (const auto& test : cases) {
        ApplicationRecord record = example_record("2400", test.on);
        char content[application_file_capacity];
        int length = format_application_file(&record, content);
        EXPECT_EQ(std::string(content, static_cast<size_t>(length)),
                  std::string(summary_lines) + test.flags + node_list_start + test.end);
    }
}

TEST_F(ApplicationFile, SpeedCapReadsTheLeadingNumber) {
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"9601", "9600"}, {"+9700", "9600"}, {"14400", "9600"}, {"38400", "9600"}, {"57600", "9600"},
        {"99999", "9600"}, {"9600", "9600"}, {"2400", "2400"}, {"-9700", "-9700"}, {"14.4k", "14.4k"},
        {"_9600", "_9600"}, {"", ""}, {"\t9700", "9600"}, {"12k", "12k"}, {"96000", "9600"}, {"+", "+"},
        {"x9999", "x9999"}, {"0960", "0960"},
        // Only a value above 9600 is replaced; leading white space of every kind is skipped.
        {"+9600", "+9600"}, {"09600", "09600"}, {"9600k", "9600k"},
        {"\n9700", "9600"}, {"\v9700", "9600"}, {"\f9700", "9600"}, {"\r9700", "9600"},
    };
    for (const auto& test : cases) {
        ApplicationRecord record = example_record(test.typed, {});
        cap_top_speed(&record);
        EXPECT_STREQ(record.top_speed, test.written) << test.typed;
    }
}

TEST_F(ApplicationFile, AnswersAreValuesNeverFormats) {
    ApplicationRecord record = example_record("2400", {});
    std::strcpy(record.reason, "100%_%s%n%d");
    char content[application_file_capacity];
    int length = format_application_file(&record, content);
    EXPECT_NE(std::string(content, static_cast<size_t>(length)).find("Reason    : 100%_%s%n%d\n"), std::string::npos);
}

TEST_F(ApplicationFile, ExistingFileIsReplaced) {
    write_old_application(std::string(5000, 'o'));
    ApplicationRecord record = example_record("2400", {});
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(read_whole_file("Smith.app"), std::string(summary_lines) + "Flags     :\n" + node_list_start + "2400,");
}

// Past what a 32-bit file offset holds: a sparse file that takes no room on disk.
TEST_F(ApplicationFile, OldFileOfThreeGigabytesIsReplaced) {
    int old = open("Smith.app", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(old, 0);
    ASSERT_EQ(ftruncate(old, static_cast<off_t>(3LL << 30)), 0) << "this system cannot hold a 3 GiB file";
    close(old);
    ApplicationRecord record = example_record("2400", {});
    ASSERT_EQ(write_file(&record), 0) << standard_output;
    EXPECT_EQ(read_whole_file("Smith.app"), std::string(summary_lines) + "Flags     :\n" + node_list_start + "2400,");
}

// Each cause's line: a temporary that cannot be created for want of room, or names, or a flush,
// close or rename that fails, is a write error; one that cannot be created for want of
// descriptors is an opening error. The old file stays as it was each time.
int failing_errno = 0;
const char* failing_call = "";

int created_fd = -1;

FileCalls calls_failing() {
    FileCalls calls = *system_file_calls();
    calls.open = [](const char* path, int flags, mode_t mode) {
        if (std::strcmp(failing_call, "create") == 0 && (flags & O_CREAT) != 0) {
            errno = failing_errno;
            return -1;
        }
        int fd = system_file_calls()->open(path, flags, mode);
        created_fd = (flags & O_CREAT) != 0 ? fd : created_fd;
        return fd;
    };
    calls.rename = [](const char* from, const char* to) {
        if (std::strcmp(failing_call, "rename") == 0) {
            errno = failing_errno;
            return -1;
        }
        return system_file_calls()->rename(from, to);
    };
    calls.flush_to_disk = [](int fd) {
        if (std::strcmp(failing_call, "flush") == 0) {
            errno = failing_errno;
            return -1;
        }
        return system_file_calls()->flush_to_disk(fd);
    };
    // The close of the file the run made, the temporary: closed all the same, as a failed close is.
    calls.close = [](int fd) {
        int result = system_file_calls()->close(fd);
        if (std::strcmp(failing_call, "close") == 0 && fd == created_fd) {
            errno = failing_errno;
            return -1;
        }
        return result;
    };
    return calls;
}

TEST_F(ApplicationFile, EachCauseGivesItsLine) {
    const struct {
        const char* call;
        int error;
        const char* line;
    } cases[] = {
        {"create", ENOSPC, "Error writing file."},  // a full disk, or no inode left
        {"create", EDQUOT, "Error writing file."},
        {"create", EEXIST, "Error writing file."},  // no free temporary name
        {"create", EMFILE, "Error opening file."},
        {"flush", EIO, "Error writing file."},
        {"rename", EIO, "Error writing file."},
        {"close", EIO, "Error writing file."},  // the temporary's, which a network file system may fail
    };
    for (const auto& test : cases) {
        write_old_application("the old application");
        failing_call = test.call;
        failing_errno = test.error;
        FileCalls calls = calls_failing();
        ApplicationRecord record = example_record("2400", {});
        reopen_pipes();
        EXPECT_EQ(write_file(&record, &calls), 1) << test.call << " " << test.error;
        EXPECT_EQ(standard_output, std::string("Smith.app\n") + test.line + "\n") << test.call << " " << test.error;
        EXPECT_EQ(standard_error, std::string("orvane-appgen: Smith.app: ") + std::strerror(test.error) + "\n")
            << test.call << ": the system's reason, beside the line";
        EXPECT_EQ(read_whole_file("Smith.app"), "the old application");
        EXPECT_EQ(list_files("."), "Smith.app");
    }
}

// A file-size limit or a full disk met while the old content is copied aside, before the old file
// is touched: the content could not be written, and the old file is as it was.
TEST_F(ApplicationFile, NoRoomForTheCopyOfTheOldContentIsAWritingError) {
    for (int error : {EFBIG, ENOSPC}) {
        unlink("Other.app");
        write_old_application("the old application");
        ASSERT_EQ(link("Smith.app", "Other.app"), 0);  // rewritten in place, beside a copy
        static int failing;
        failing = error;
        FileCalls calls = *system_file_calls();
        calls.write = [](int, const void*, size_t) -> ssize_t {
            errno = failing;
            return -1;
        };
        ApplicationRecord record = example_record("2400", {});
        reopen_pipes();
        EXPECT_EQ(write_file(&record, &calls), 1) << error;
        EXPECT_EQ(standard_output, "Smith.app\nError writing file.\n") << error;
        EXPECT_EQ(standard_error, std::string("orvane-appgen: Smith.app: ") + std::strerror(error) + "\n");
        EXPECT_EQ(read_whole_file("Smith.app"), "the old application");
        EXPECT_EQ(list_files("."), "Other.app Smith.app");
    }
}

// Below the error line, where the old content is when this run's copy of it stays; a copy from
// an earlier run, which is left, named below an error or, on a success, on standard error, so that
// standard output then holds the name alone.
TEST_F(ApplicationFile, KeptCopiesAreNamedBelowTheErrorOrOnStandardError) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);  // rewritten in place, beside a copy
    FileCalls calls = *system_file_calls();
    static int flushes;
    flushes = 0;
    calls.flush_to_disk = [](int fd) {
        if (++flushes >= 4) {  // the copy, its directory and the cut old file reach the disk; nothing after
            errno = EIO;
            return -1;
        }
        return system_file_calls()->flush_to_disk(fd);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 1);
    EXPECT_EQ(standard_output, "Smith.app\nError writing file.\nThe old content is kept in Smith.app~.\n");
    EXPECT_EQ(standard_error, std::string("orvane-appgen: Smith.app: ") + std::strerror(EIO) + "\n");
    EXPECT_EQ(read_whole_file("Smith.app~"), "the old application");
    ASSERT_EQ(unlink("Other.app"), 0);
    reopen_pipes();
    EXPECT_EQ(write_file(&record), 0);
    EXPECT_EQ(standard_output, "Smith.app\n");
    EXPECT_EQ(standard_error, "Smith.app~, an earlier copy of the file, is left as it is.\n");
    EXPECT_EQ(read_whole_file("Smith.app~"), "the old application");
    EXPECT_EQ(list_files("."), "Smith.app Smith.app~");
}

// NAME~ as a second name of the file itself is no earlier copy: the in-place rewrite it calls for
// cannot take that name, and the line below the error says what it is.
TEST_F(ApplicationFile, SecondNameOfTheFileAtTheCopysNameIsNamedAsSuch) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Smith.app~"), 0);
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record), 1);
    EXPECT_EQ(standard_output,
              "Smith.app\nError opening file.\nSmith.app~, another name of the file itself, is left as it is.\n");
    EXPECT_EQ(read_whole_file("Smith.app"), "the old application");
    EXPECT_EQ(list_files("."), "Smith.app Smith.app~");
}

// A file another program puts at NAME~ while the old file is rewritten in place is not this run's
// copy: it is left, and said so.
TEST_F(ApplicationFile, FilePutAtTheCopysNameMeanwhileIsLeftAndNamed) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    FileCalls calls = *system_file_calls();
    calls.truncate = [](int fd, off_t length) {
        if (length == 0) {  // the old file cut: its copy is at NAME~ by now
            std::ofstream other("Planted", std::ios::binary);
            other << "another program's file";
            rename("Planted", "Smith.app~");
        }
        return system_file_calls()->truncate(fd, length);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 0);
    EXPECT_EQ(standard_output, "Smith.app\n");
    EXPECT_EQ(standard_error, "Smith.app~ is no longer this run's copy of the old content, and is left as it is.\n");
    EXPECT_EQ(read_whole_file("Smith.app~"), "another program's file");
    EXPECT_EQ(read_whole_file("Other.app"), std::string(summary_lines) + "Flags     :\n" + node_list_start + "2400,");
}

// An old file rewritten in place (it has a second name) whose copy cannot take its name, NAME~,
// since something else stands there, from before the run or made meanwhile: nothing is changed,
// and the lines say what is in the way and that it is left.
TEST_F(ApplicationFile, WhatStandsInTheWayOfTheCopyIsNamedAndLeft) {
    const struct {
        const char* what;
        int (*plant)();
        bool meanwhile;  // made after the run first looked, just before the copy takes its name
    } cases[] = {
        {"a directory", [] { return mkdir("Smith.app~", 0755); }, false},
        {"a symbolic link", [] { return symlink("elsewhere", "Smith.app~"); }, false},
        {"a FIFO, device or socket", [] { return mkfifo("Smith.app~", 0644); }, false},
        {"a file", [] { return close(creat("Smith.app~", 0644)); }, true},
        {"a directory", [] { return mkdir("Smith.app~", 0755); }, true},
    };
    for (const auto& test : cases) {
        std::string context = std::string(test.what) + (test.meanwhile ? ", made meanwhile" : "");
        rmdir("Smith.app~");
        unlink("Smith.app~");
        unlink("Other.app");
        write_old_application("the old application");
        ASSERT_EQ(link("Smith.app", "Other.app"), 0);
        static int (*planting)();
        planting = test.plant;
        FileCalls calls = *system_file_calls();
        if (test.meanwhile) {
            calls.link = [](const char* from, const char* to) {
                planting();
                return system_file_calls()->link(from, to);
            };
        } else {
            ASSERT_EQ(test.plant(), 0) << context;
        }
        ApplicationRecord record = example_record("2400", {});
        reopen_pipes();
        EXPECT_EQ(write_file(&record, &calls), 1) << context;
        EXPECT_EQ(standard_output, std::string("Smith.app\nError opening file.\nSmith.app~, ") + test.what +
                                       ", is in the way of the copy of the old content, and is left as it is.\n")
            << context;
        EXPECT_EQ(standard_error, std::string("orvane-appgen: Smith.app~: ") + std::strerror(EEXIST) + "\n") << context;
        EXPECT_EQ(read_whole_file("Smith.app"), "the old application") << context;
        EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~") << context;
    }
}

// The old content needed after all (its put-back failed), with NAME~ gone meanwhile: written out
// beside the file whole, and where its flush then fails it stays under the run's own name, which
// the line names, saying it may not be on disk.
TEST_F(ApplicationFile, OldContentWrittenOutBesideIsNamedWhereverItStays) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    FileCalls calls = *system_file_calls();
    static int flushes;
    flushes = 0;
    calls.truncate = [](int fd, off_t length) {
        if (length == 0 && flushes == 2) {  // the old file cut after its copy and its name went to disk: NAME~ goes
            unlink("Smith.app~");
        }
        return system_file_calls()->truncate(fd, length);
    };
    calls.flush_to_disk = [](int fd) {
        // The copy's, the directory's and the cut's go; the new content's, the put-back's and the
        // copy beside's fail.
        if (++flushes >= 4) {
            errno = EIO;
            return -1;
        }
        return system_file_calls()->flush_to_disk(fd);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 1);
    std::string kept = list_files(".");
    kept = kept.substr(0, kept.find(' '));  // the hidden one sorts first
    ASSERT_EQ(kept.rfind(".Smith.app~.", 0), 0u) << list_files(".");
    EXPECT_EQ(read_whole_file(kept), "the old application");
    EXPECT_EQ(standard_output, "Smith.app\nError writing file.\n"
                               "Smith.app~, this run's copy of the old content, was removed by another program.\n"
                               "The old content is kept in " + kept + ", which may not be on disk.\n");
}

// The six digits of a name of the run's own, as the line names it, whatever the number: leading
// zeros kept, and zero itself a number like any other.
TEST_F(ApplicationFile, TheNumberOfANameOfTheRunsOwnIsSixDigitsInTheLine) {
    const struct {
        unsigned long number;
        const char* digits;
    } cases[] = {{0, "000000"}, {42, "000042"}, {654321, "654321"}};
    for (const auto& test : cases) {
        unlink("Other.app");
        unlink("Smith.app~");
        for (const std::string& name : {std::string(".Smith.app~.") + test.digits}) {
            unlink(name.c_str());
        }
        write_old_application("the old application");
        ASSERT_EQ(link("Smith.app", "Other.app"), 0);
        static unsigned long planted;
        planted = test.number;
        static int flushes;
        flushes = 0;
        FileCalls calls = *system_file_calls();
        calls.name_number = [] { return planted; };
        calls.truncate = [](int fd, off_t length) {
            if (length == 0 && flushes == 2) {  // NAME~ goes once the copy and its name are on disk
                unlink("Smith.app~");
            }
            return system_file_calls()->truncate(fd, length);
        };
        calls.flush_to_disk = [](int fd) {
            if (++flushes >= 4) {  // the new content's, the put-back's and the copy beside's fail
                errno = EIO;
                return -1;
            }
            return system_file_calls()->flush_to_disk(fd);
        };
        ApplicationRecord record = example_record("2400", {});
        reopen_pipes();
        EXPECT_EQ(write_file(&record, &calls), 1) << test.digits;
        std::string kept = std::string(".Smith.app~.") + test.digits;
        EXPECT_EQ(read_whole_file(kept), "the old application") << test.digits;
        EXPECT_EQ(standard_output, "Smith.app\nError writing file.\n"
                                   "Smith.app~, this run's copy of the old content, was removed by another program.\n"
                                   "The old content is kept in " + kept + ", which may not be on disk.\n");
    }
}

// The old content needed after all, NAME~ gone meanwhile, and written out beside the file whole
// and on disk: it takes a name of its own, NAME~NNNNNN, which the line names.
TEST_F(ApplicationFile, OldContentWrittenOutBesideTakesANameOfItsOwn) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    {
        std::ofstream taken("Smith.app~000007", std::ios::binary);  // another program's, by chance
        taken << "another program's file";
    }
    static int flushes;
    flushes = 0;
    FileCalls calls = *system_file_calls();
    calls.name_number = [] { return 7UL; };
    calls.truncate = [](int fd, off_t length) {
        if (length == 0 && flushes == 2) {
            unlink("Smith.app~");
        }
        return system_file_calls()->truncate(fd, length);
    };
    calls.flush_to_disk = [](int fd) {
        ++flushes;
        if (flushes == 4 || flushes == 5) {  // the new content's and the put-back's; the copy beside's goes
            errno = EIO;
            return -1;
        }
        return system_file_calls()->flush_to_disk(fd);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 1);
    EXPECT_EQ(read_whole_file("Smith.app~000007"), "another program's file");
    EXPECT_EQ(read_whole_file("Smith.app~000008"), "the old application") << list_files(".");
    struct stat kept {};
    ASSERT_EQ(stat("Smith.app~000008", &kept), 0);
    EXPECT_EQ(kept.st_mode & 077, 0u) << "the old content open to others: " << std::oct << kept.st_mode;
    EXPECT_EQ(standard_output, "Smith.app\nError writing file.\n"
                               "Smith.app~, this run's copy of the old content, was removed by another program.\n"
                               "The old content is kept in Smith.app~000008.\n");
}

// The old content needed after all, NAME~ gone meanwhile, and nothing more can be written beside
// the file: the line says the old content could not be kept.
TEST_F(ApplicationFile, OldContentThatCannotBeWrittenOutBesideIsSaidLost) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    static int flushes;
    flushes = 0;
    FileCalls calls = *system_file_calls();
    calls.truncate = [](int fd, off_t length) {
        if (length == 0 && flushes == 2) {
            unlink("Smith.app~");
        }
        return system_file_calls()->truncate(fd, length);
    };
    calls.flush_to_disk = [](int fd) {
        if (++flushes >= 4) {
            errno = EIO;
            return -1;
        }
        return system_file_calls()->flush_to_disk(fd);
    };
    calls.open = [](const char* path, int flags, mode_t mode) {
        if (std::strncmp(path, ".Smith.app~.", 12) == 0) {  // the copy beside: the disk is full
            errno = ENOSPC;
            return -1;
        }
        return system_file_calls()->open(path, flags, mode);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 1);
    EXPECT_EQ(standard_output, "Smith.app\nError writing file.\n"
                               "Smith.app~, this run's copy of the old content, was removed by another program.\n"
                               "The old content of Smith.app could not be kept: nothing more could be written beside "
                               "it.\n");
}

// NAME~, taken away to be removed once the file is written, is looked at where it was taken: what
// cannot be removed or put back is left there and named with what it is; what cannot be looked at
// goes back, said to be unknown.
TEST_F(ApplicationFile, WhatIsTakenAwayFromTheCopysNameIsNamedWhereverItIsLeft) {
    enum class Trouble { unlink_fails, other_file, look_fails };
    const struct {
        Trouble trouble;
        bool put_back_fails;
        const char* line;  // on standard error, the file being written
    } cases[] = {
        {Trouble::unlink_fails, true,
         "What stood at Smith.app~, this run's copy of the old content, could not be put back there, and is left at "
         ".Smith.app~.000007.\n"},
        {Trouble::other_file, true,
         "What stood at Smith.app~, another program's file, could not be put back there, and is left at "
         ".Smith.app~.000007.\n"},
        {Trouble::look_fails, true,
         "What stood at Smith.app~, what could not be looked at, could not be put back there, and is left at "
         ".Smith.app~.000007.\n"},
        {Trouble::look_fails, false,
         "Smith.app~ could not be looked at to tell whether it is still this run's copy of the old content, and is "
         "left as it is.\n"},
    };
    for (const auto& test : cases) {
        for (const char* name : {"Other.app", "Smith.app~", ".Smith.app~.000007"}) {
            unlink(name);
        }
        write_old_application("the old application");
        ASSERT_EQ(link("Smith.app", "Other.app"), 0);
        static Trouble trouble;
        static bool put_back_fails;
        trouble = test.trouble;
        put_back_fails = test.put_back_fails;
        FileCalls calls = *system_file_calls();
        calls.name_number = [] { return 7UL; };
        calls.truncate = [](int fd, off_t length) {
            if (length == 0 && trouble == Trouble::other_file) {  // the old file cut: its copy is at NAME~
                std::ofstream other("Planted", std::ios::binary);
                other << "another program's file";
                rename("Planted", "Smith.app~");
            }
            return system_file_calls()->truncate(fd, length);
        };
        calls.unlink = [](const char* path) {
            if (trouble == Trouble::unlink_fails && std::strcmp(path, ".Smith.app~.000007") == 0) {
                errno = EIO;
                return -1;
            }
            return system_file_calls()->unlink(path);
        };
        calls.look = [](const char* path, struct stat* status) {
            if (trouble == Trouble::look_fails && std::strcmp(path, ".Smith.app~.000007") == 0) {
                errno = EIO;
                return -1;
            }
            return system_file_calls()->look(path, status);
        };
        calls.rename_no_replace = [](const char* from, const char* to) {
            if (put_back_fails && std::strcmp(to, "Smith.app~") == 0) {
                errno = EIO;
                return -1;
            }
            return system_file_calls()->rename_no_replace(from, to);
        };
        ApplicationRecord record = example_record("2400", {});
        reopen_pipes();
        EXPECT_EQ(write_file(&record, &calls), 0) << test.line;
        EXPECT_EQ(standard_output, "Smith.app\n");
        EXPECT_EQ(standard_error, test.line);
        std::string left = test.put_back_fails ? ".Smith.app~.000007" : "Smith.app~";
        EXPECT_NE(read_whole_file(left), "") << left << " is not left: " << list_files(".");
    }
}

// Another program's file at NAME~, taken away to be looked at, cannot go back: a third file took
// NAME~ meanwhile, which is never replaced; the one taken stays where it was taken, named.
TEST_F(ApplicationFile, WhatCannotGoBackToTheCopysNameNeverReplacesWhatStandsThere) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    FileCalls calls = *system_file_calls();
    calls.name_number = [] { return 7UL; };
    calls.truncate = [](int fd, off_t length) {
        if (length == 0) {  // the old file cut: its copy is at NAME~, and another program's file takes its place
            std::ofstream other("Planted", std::ios::binary);
            other << "another program's file";
            rename("Planted", "Smith.app~");
        }
        return system_file_calls()->truncate(fd, length);
    };
    calls.rename_no_replace = [](const char* from, const char* to) {
        int result = system_file_calls()->rename_no_replace(from, to);
        if (result == 0 && std::strcmp(from, "Smith.app~") == 0) {  // taken away: a third file takes the name
            std::ofstream third("Smith.app~", std::ios::binary);
            third << "a third program's file";
        }
        return result;
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 0);
    EXPECT_EQ(read_whole_file("Smith.app~"), "a third program's file");
    EXPECT_EQ(read_whole_file(".Smith.app~.000007"), "another program's file");
    EXPECT_EQ(standard_error, "What stood at Smith.app~, another program's file, could not be put back there, and is "
                              "left at .Smith.app~.000007.\n");
}

// Where NAME~ cannot be taken away whole (a file system without such a rename), this run's copy is
// removed by its name once seen to be the copy; a removal that fails is said, the copy kept.
TEST_F(ApplicationFile, CopyThatCannotBeRemovedByItsNameIsSaidKept) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    FileCalls calls = *system_file_calls();
    calls.rename_no_replace = [](const char*, const char*) {
        errno = EINVAL;
        return -1;
    };
    calls.unlink = [](const char* path) {
        if (std::strcmp(path, "Smith.app~") == 0) {
            errno = EIO;
            return -1;
        }
        return system_file_calls()->unlink(path);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 0);
    EXPECT_EQ(read_whole_file("Smith.app~"), "the old application");
    EXPECT_EQ(standard_error, "The old content is kept in Smith.app~.\n");
}

// The name goes out under the same hold as the file: a signal that would end the program once the
// name is out waits until the file is in place, so that a name printed always has its file.
TEST_F(ApplicationFile, TheNameGoesOutUnderTheHoldThatKeepsTheFile) {
    static bool held;
    static int holds;
    static bool name_held;
    static bool file_held;
    held = false;
    holds = 0;
    name_held = false;
    file_held = false;
    const FileWriteHolds counting{[] {}, [] { held = true; ++holds; }, [] { held = false; }};
    OutputCalls outputs = *system_output_calls();
    outputs.write_without_waiting = [](int fd, const void* bytes, size_t count) -> ssize_t {
        name_held = held;
        return system_output_calls()->write_without_waiting(fd, bytes, count);
    };
    FileCalls calls = *system_file_calls();
    calls.rename = [](const char* from, const char* to) {
        file_held = held && holds == 1;
        return system_file_calls()->rename(from, to);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_application_file(&console, &record, LineOutputs{output[1], errors[1], &outputs}, &calls, &counting), 0);
    EXPECT_TRUE(name_held) << "the name went out unheld";
    EXPECT_TRUE(file_held) << "the file went into place under another hold than the name's";
    EXPECT_FALSE(held) << "the hold is never released";
}

// Descriptors that run out before the old file is touched, on the way to rewriting it in place:
// the name cannot take the file now, and nothing is changed.
TEST_F(ApplicationFile, DescriptorsRunningOutBeforeARewriteInPlaceIsAnOpeningError) {
    write_old_application("the old application");
    ASSERT_EQ(link("Smith.app", "Other.app"), 0);
    FileCalls calls = *system_file_calls();
    calls.open = [](const char* path, int flags, mode_t mode) {
        if (std::strcmp(path, ".") == 0) {  // the directory, to flush the copy's name
            errno = EMFILE;
            return -1;
        }
        return system_file_calls()->open(path, flags, mode);
    };
    ApplicationRecord record = example_record("2400", {});
    EXPECT_EQ(write_file(&record, &calls), 1);
    EXPECT_EQ(standard_output, "Smith.app\nError opening file.\n");
    EXPECT_EQ(standard_error, std::string("orvane-appgen: Smith.app: ") + std::strerror(EMFILE) + "\n");
    EXPECT_EQ(read_whole_file("Smith.app"), "the old application");
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

// What stands at a path, seen without following a link: its type and, for a link, its target.
std::string what_stands_at(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return "nothing";
    }
    if (S_ISLNK(status.st_mode)) {
        char target[256];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        return "link to " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    }
    return S_ISDIR(status.st_mode) ? "directory" : S_ISFIFO(status.st_mode) ? "fifo" : S_ISSOCK(status.st_mode) ? "socket" : "file";
}

TEST_F(ApplicationFile, NameTakenByWhatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    {
        std::ofstream own("own-file", std::ios::binary);
        own << "the sysop's own file";
    }
    ASSERT_EQ(mkdir("Dir.app", 0755), 0);
    ASSERT_EQ(symlink("own-file", "Link.app"), 0);
    ASSERT_EQ(symlink("planted-target", "Dangling.app"), 0);
    ASSERT_EQ(symlink("/dev/full", "Device.app"), 0);
    ASSERT_EQ(mkfifo("Fifo.app", 0644), 0);
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "Socket.app");
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The folder and its hidden twin, where the temporary of a name with a slash could be made.
    ASSERT_EQ(mkdir("a", 0755), 0);
    ASSERT_EQ(mkdir(".a", 0755), 0);
    const char* taken = "the name is taken by something other than a regular file";
    const struct {
        const char* name;
        const char* standing;
        const char* reason;  // on standard error, after the name
    } cases[] = {
        {"Dir.app", "directory", taken},
        {"Link.app", "link to own-file", taken},
        {"Dangling.app", "link to planted-target", taken},
        {"Device.app", "link to /dev/full", taken},
        {"Fifo.app", "fifo", taken},  // with no reader: opening it would wait for ever
        {"Socket.app", "socket", taken},
        {"a/b.app", "nothing", "the name would not be in the current directory"},  // only ever in the current directory
    };
    std::string listing = list_files(".");
    for (const auto& test : cases) {
        reopen_pipes();
        ApplicationRecord record = example_record("2400", {});
        std::strcpy(record.file_name, test.name);
        alarm(10);  // a wait on the FIFO ends the test run rather than hanging it
        EXPECT_EQ(write_file(&record), 1) << test.name;
        alarm(0);
        EXPECT_EQ(standard_output, std::string(test.name) + "\nError opening file.\n");
        EXPECT_EQ(standard_error, std::string("orvane-appgen: ") + test.name + ": " + test.reason + "\n");
        EXPECT_EQ(what_stands_at(test.name), test.standing);
    }
    close(listening);
    EXPECT_EQ(read_whole_file("own-file"), "the sysop's own file");
    EXPECT_EQ(what_stands_at("planted-target"), "nothing");
    EXPECT_EQ(list_files("."), listing) << "no temporary file left";
    EXPECT_EQ(list_files("a") + list_files(".a"), "");
}

TEST_F(ApplicationFile, FailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    write_old_application("the old application");
    // A file-size limit below the new content: the write fails part-way, as on a full disk.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ApplicationRecord record = example_record("2400", {});
    int status = write_file(&record);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(standard_output, "Smith.app\nError writing file.\n");
    EXPECT_EQ(standard_error, std::string("orvane-appgen: Smith.app: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(read_whole_file("Smith.app"), "the old application");
    EXPECT_EQ(list_files("."), "Smith.app");
}

TEST_F(ApplicationFile, ReplacementKeepsThePermissionBitsAndANewFileTakesTheUmask) {
    write_old_application("old");
    ASSERT_EQ(chmod("Smith.app", 0640), 0);
    ApplicationRecord record = example_record("2400", {});
    ASSERT_EQ(write_file(&record), 0);
    struct stat status {};
    ASSERT_EQ(stat("Smith.app", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    reopen_pipes();
    mode_t mask = umask(027);
    std::strcpy(record.file_name, "Jones.app");
    ASSERT_EQ(write_file(&record), 0);
    umask(mask);
    ASSERT_EQ(stat("Jones.app", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(list_files("."), "Jones.app Smith.app");
}

TEST_F(ApplicationFile, UnwritableFileIsAnOpeningErrorInAWritableDirectory) {
    write_old_application("read only");
    ASSERT_EQ(chmod("Smith.app", 0444), 0);
    // The directory lets anyone replace the file by renaming over it; only its own bits forbid it.
    ASSERT_EQ(chmod(".", 0777), 0);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(99);  // root may write any file: the check runs as nobody
        }
        ApplicationRecord record = example_record("2400", {});
        _exit(write_application_file(&console, &record, LineOutputs{output[1], errors[1], system_output_calls()}, system_file_calls(), &signal_holds));
    }
    int status = 0;
    ASSERT_TRUE(wait_for_child(child, &status, 5000, "writing the file as nobody"));
    close(output[1]);
    output[1] = -1;
    char buffer[256];
    ssize_t length = read(output[0], buffer, sizeof buffer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0), "Smith.app\nError opening file.\n");
    EXPECT_EQ(read_whole_file("Smith.app"), "read only");
    EXPECT_EQ(list_files("."), "Smith.app");
}

TEST_F(ApplicationFile, ControlCodesInTheNameGoToAPipeAsTheirBytes) {
    ApplicationRecord record = example_record("2400", {});
    std::strcpy(record.file_name, "\x01\x1b\x7f.app");
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(standard_output, "\x01\x1b\x7f.app\n");
    EXPECT_EQ(list_files("."), "\x01\x1b\x7f.app");
}

TEST_F(ApplicationFile, NameBeyondAsciiInUtf8WhileTheContentKeepsItsCodes) {
    ApplicationRecord record = example_record("2400", {});
    std::strcpy(record.full_name, "Ren\x82_M\x81ller");
    std::strcpy(record.file_name, "M\x81ller.app");
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(standard_output, "M\u00fcller.app\n");
    std::string content = read_whole_file("M\u00fcller.app");
    EXPECT_NE(content.find("Name      : Ren\x82_M\x81ller\n"), std::string::npos);
}

// Standard output a pipe whose reader is not reading yet: the file is put in place all the same,
// and the name follows once the reader reads; a signal that ends the program while the name
// waits then costs nothing of the file.
TEST_F(ApplicationFile, OutputThatTakesNothingForNowHoldsTheFileNotBack) {
    for (bool interrupted : {false, true}) {
        directory = make_temporary_directory();
        ASSERT_EQ(chdir(directory.c_str()), 0);
        write_old_application("old content");
        reopen_pipes();
        fcntl(output[1], F_SETFL, O_NONBLOCK);
        static char filler[4096];
        size_t filled = 0;
        for (ssize_t taken; (taken = write(output[1], filler, sizeof filler)) > 0;) {
            filled += static_cast<size_t>(taken);
        }
        fcntl(output[1], F_SETFL, 0);  // blocking again, as a pipe is handed to a program
        pid_t child = fork();
        if (child == 0) {
            signal(SIGINT, SIG_DFL);
            ApplicationRecord record = example_record("2400", {});
            _exit(write_application_file(&console, &record, LineOutputs{output[1], errors[1], system_output_calls()}, system_file_calls(), &signal_holds));
        }
        close(output[1]);
        output[1] = -1;
        const std::string whole = std::string(summary_lines) + "Flags     :\n" + node_list_start + "2400,";
        bool in_place = false;
        for (int tries = 0; tries < 500 && !in_place; ++tries) {
            in_place = read_whole_file("Smith.app") == whole;
            usleep(in_place ? 0 : 10000);
        }
        EXPECT_TRUE(in_place) << (interrupted ? "interrupted" : "read later") << ": the file waited for standard output";
        if (interrupted) {
            kill(child, SIGINT);
        }
        std::string read_out;
        if (!interrupted) {
            read_with_deadline(output[0], &read_out, 5000, "standard output, read at last");
        }
        int status = 0;
        ASSERT_TRUE(wait_for_child(child, &status, 5000, "writing the file beside a full standard output"));
        if (interrupted) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(read_out.substr(std::min(filled, read_out.size())), "Smith.app\n");
        }
        EXPECT_EQ(read_whole_file("Smith.app"), whole);
        EXPECT_EQ(list_files("."), "Smith.app");
    }
}

// The name as the host has it, code by code at the edges of ASCII: below 0x80 the byte itself
// (a control code too, but for a terminal, which shows its glyph), from 0x80 on the PC's glyph in
// UTF-8.
TEST(HostName, EachCodeAsTheHostHasIt) {
    for (int code = 1; code < 256; ++code) {
        const char name[] = {static_cast<char>(code), '\0'};
        for (bool for_terminal : {false, true}) {
            char host[host_name_capacity];
            host_name_of(name, host, for_terminal);
            bool as_byte = code < 0x80 && !(for_terminal && (code < 0x20 || code == 0x7F));
            EXPECT_EQ(std::string(host), as_byte ? std::string(name) : reference_glyph(static_cast<std::uint8_t>(code)))
                << "code " << code << (for_terminal ? " for a terminal" : " for a file's name");
        }
    }
}

}  // namespace
