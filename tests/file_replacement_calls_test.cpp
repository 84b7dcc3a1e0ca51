// Replacing a file through its record of calls: the order on disk, every call of every path made
// to fail and the process killed at every call, the rollback after the file was swapped, and the
// signals during the write.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "unix/system_file_calls.h"
#include "unix/signal_record.h"
#include "unix/signal_roles.h"
#include "tests/deadlines.h"
#include "tests/replacement_fixture.h"
#include "tests/temporary_files.h"

namespace {

// Calls as made, each as its name and what it worked on; one of them made to fail with an error,
// or the process ended by SIGKILL just before one; and a hook run before each, for the tests that
// change the directory at a chosen moment.
struct CallPlan {
    int count;
    int fail_at;
    int error;
    int kill_at;
    std::vector<std::string> log;
    std::map<int, std::string> opened;  // descriptor: what it was opened on
    void (*before)(const std::string& entry);
};
CallPlan plan;

void start_plan(int fail_at = 0, int error = 0, int kill_at = 0) {
    plan = CallPlan{0, fail_at, error, kill_at, {}, {}, nullptr};
}

// What a path is to the log: the temporary beside Smith.app, the name the copy is taken away to,
// the directory, or the name.
std::string label_of(const char* path) {
    if (std::strncmp(path, ".Smith.app.", 11) == 0) {
        return "temporary";
    }
    if (std::strncmp(path, ".Smith.app~.", 12) == 0) {
        return "aside";
    }
    return std::strcmp(path, ".") == 0 ? "directory" : path;
}

std::string label_of(int fd) {
    auto found = plan.opened.find(fd);
    return found != plan.opened.end() ? found->second : "?";
}

bool intercepted(const std::string& call, const std::string& what) {
    std::string entry = call + " " + what;
    plan.log.push_back(entry);
    if (plan.before != nullptr) {
        plan.before(entry);
    }
    ++plan.count;
    if (plan.count == plan.kill_at) {
        kill(getpid(), SIGKILL);
    }
    if (plan.count == plan.fail_at) {
        errno = plan.error;
        return true;
    }
    return false;
}

const FileCalls* real() {
    return system_file_calls();
}

FileCalls planned_calls() {
    FileCalls calls{};
    calls.open = [](const char* path, int flags, mode_t mode) {
        if (intercepted("open", label_of(path))) {
            return -1;
        }
        int fd = real()->open(path, flags, mode);
        if (fd >= 0) {
            plan.opened[fd] = label_of(path);
        }
        return fd;
    };
    calls.look = [](const char* path, struct stat* status) {
        return intercepted("look", label_of(path)) ? -1 : real()->look(path, status);
    };
    calls.status = [](int fd, struct stat* status) {
        return intercepted("status", label_of(fd)) ? -1 : real()->status(fd, status);
    };
    calls.read = [](int fd, void* bytes, size_t count) -> ssize_t {
        return intercepted("read", label_of(fd)) ? -1 : real()->read(fd, bytes, count);
    };
    calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
        return intercepted("write", label_of(fd)) ? -1 : real()->write(fd, bytes, count);
    };
    calls.seek = [](int fd, off_t offset, int whence) -> off_t {
        return intercepted("seek", label_of(fd)) ? -1 : real()->seek(fd, offset, whence);
    };
    calls.truncate = [](int fd, off_t length) {
        return intercepted("truncate", label_of(fd)) ? -1 : real()->truncate(fd, length);
    };
    calls.change_mode = [](int fd, mode_t mode) {
        return intercepted("change_mode", label_of(fd)) ? -1 : real()->change_mode(fd, mode);
    };
    calls.flush_to_disk = [](int fd) {
        return intercepted("flush", label_of(fd)) ? -1 : real()->flush_to_disk(fd);
    };
    // Closed whatever it gives, as the system does.
    calls.close = [](int fd) {
        bool failing = intercepted("close", label_of(fd));
        plan.opened.erase(fd);
        int closed = real()->close(fd);
        return failing ? -1 : closed;
    };
    calls.rename = [](const char* from, const char* to) {
        return intercepted("rename", label_of(from) + " " + label_of(to)) ? -1 : real()->rename(from, to);
    };
    calls.link = [](const char* from, const char* to) {
        return intercepted("link", label_of(from) + " " + label_of(to)) ? -1 : real()->link(from, to);
    };
    calls.rename_no_replace = [](const char* from, const char* to) {
        return intercepted("rename_no_replace", label_of(from) + " " + label_of(to)) ? -1
                                                                                      : real()->rename_no_replace(from, to);
    };
    calls.unlink = [](const char* path) {
        return intercepted("unlink", label_of(path)) ? -1 : real()->unlink(path);
    };
    calls.carries_attributes = [](int fd) {
        return intercepted("attributes", label_of(fd)) ? -1 : real()->carries_attributes(fd);
    };
    calls.inode_flags = [](int fd, unsigned long* flags) {
        return intercepted("flags", label_of(fd)) ? -1 : real()->inode_flags(fd, flags);
    };
    calls.name_number = real()->name_number;
    return calls;
}

std::string log_text() {
    std::string text;
    for (const std::string& entry : plan.log) {
        text += entry + "\n";
    }
    return text;
}

// An old content longer than one read of the copy, and than the new content.
const std::string old_content = [] {
    std::string content;
    for (int line = 0; content.size() < 100000; ++line) {
        content += "old line " + std::to_string(line) + "\n";
    }
    return content;
}();

// The three ways a file is put in place, each from its own directory.
enum class Way { new_file, renamed, in_place };
struct WayCase {
    Way way;
    const char* name;
};
constexpr WayCase ways[] = {{Way::new_file, "new file"}, {Way::renamed, "renamed"}, {Way::in_place, "in place"}};

class ReplacementCalls : public FileReplacement {
protected:
    static void set_up(Way way) {
        clear_directory();
        if (way != Way::new_file) {
            write_old("Smith.app", old_content);
        }
        if (way == Way::in_place) {
            ASSERT_EQ(link("Smith.app", "Other.app"), 0);  // a second link: the file is rewritten in place
        }
    }

    // What the listing may hold besides the name, the other link and the kept copy: temporaries,
    // and the copy taken away for its removal.
    static bool only_temporaries_beside(const std::string& listing) {
        size_t start = 0;
        while (start < listing.size()) {
            size_t end = listing.find(' ', start);
            end = end == std::string::npos ? listing.size() : end;
            std::string name = listing.substr(start, end - start);
            bool known = name == "Smith.app" || name == "Other.app" || name == "Smith.app~";
            if (!known && name.rfind(".Smith.app.", 0) != 0 && name.rfind(".Smith.app~.", 0) != 0) {
                return false;
            }
            start = end + 1;
        }
        return true;
    }

    static bool has_temporary(const std::string& listing) {
        return listing.find(".Smith.app.") != std::string::npos;
    }

    // After a failure: the old content whole under the name, or whole in the copy that the result
    // names; the new content only when written; nothing else left but after a failed unlink.
    static void expect_failure_kept_the_promise(Way way, const Replacement& replacement, const std::string& context) {
        std::string named = read_whole_file("Smith.app");
        std::string listing = list_files(".");
        // The copy stays where the run says so, or where it could not tell what stood there.
        bool copy = status_of("Smith.app~").st_nlink != 0;
        bool said = replacement.copy == KeptCopy::kept || replacement.copy == KeptCopy::unknown;
        EXPECT_EQ(copy, said && replacement.left_aside < 0) << context << ": " << listing;
        if (copy) {
            EXPECT_EQ(read_whole_file("Smith.app~"), old_content) << context;
        }
        if (replacement.result == ReplaceResult::written) {
            EXPECT_EQ(named, new_content) << context;
        } else if (replacement.copy != KeptCopy::kept) {
            EXPECT_EQ(named, way == Way::new_file ? "" : old_content) << context;
        }
        if (way == Way::in_place) {
            EXPECT_EQ(status_of("Smith.app").st_ino, status_of("Other.app").st_ino) << context;
        }
        bool failed_unlink = plan.fail_at > 0 && plan.fail_at <= static_cast<int>(plan.log.size()) &&
                             plan.log[static_cast<size_t>(plan.fail_at - 1)].rfind("unlink", 0) == 0;
        EXPECT_TRUE(!has_temporary(listing) || failed_unlink) << context << ": " << listing;
        EXPECT_TRUE(only_temporaries_beside(listing)) << context << ": " << listing;
        expect_every_descriptor_closed(context);
        expect_nothing_left_for_a_fault(context);
    }

    // After a kill: the old content whole under the name or in the kept copy, or the new one whole
    // under the name; any temporary is never the only copy of the old content.
    static void expect_kill_kept_the_promise(Way way, const std::string& context) {
        std::string named = read_whole_file("Smith.app");
        std::string kept = read_whole_file("Smith.app~");
        std::string listing = list_files(".");
        if (way == Way::new_file) {
            EXPECT_TRUE(named.empty() || named == new_content) << context << ": " << named.size() << " bytes";
        } else {
            EXPECT_TRUE(named == old_content || named == new_content || kept == old_content)
                << context << ": " << named.size() << " bytes under the name, " << kept.size() << " kept";
        }
        if (way == Way::in_place) {
            EXPECT_EQ(status_of("Smith.app").st_ino, status_of("Other.app").st_ino) << context;
        }
        EXPECT_TRUE(only_temporaries_beside(listing)) << context << ": " << listing;
    }

    // In a child, the new content's write sending a signal halfway; gives the child's wait status.
    static int status_of_a_write_sending(int signal_number, bool ignored) {
        pid_t child = fork();
        if (child == 0) {
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // Its default before, or ignored: not a sanitizer's own handler, which reports instead.
            signal(signal_number, ignored ? SIG_IGN : SIG_DFL);
            static int sent;
            sent = signal_number;
            FileCalls calls = *real();
            calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
                ssize_t written = real()->write(fd, bytes, count / 2 + 1);
                if (count == sizeof new_content - 1 && std::memcmp(bytes, new_content, count) == 0) {
                    kill(getpid(), sent);
                }
                return written;
            };
            _exit(replace(&calls).result == ReplaceResult::written ? 0 : 1);
        }
        setpgid(child, child);
        int status = 0;
        return wait_for_child(child, &status, 5000, "the child sent a signal during the write") ? status : -1;
    }

    // The calls of a run that nothing disturbs.
    static int calls_of_a_clean_run(Way way) {
        set_up(way);
        start_plan();
        FileCalls calls = planned_calls();
        EXPECT_EQ(replace(&calls).result, ReplaceResult::written);
        expect_every_descriptor_closed("a clean run");
        expect_nothing_left_for_a_fault("a clean run");
        clean_log = plan.log;
        return plan.count;
    }

    // Once the replacement has returned, a fault signal has no temporary to remove: its name may
    // be another file's by then.
    static void expect_nothing_left_for_a_fault(const std::string& context) {
        EXPECT_FALSE(signal_record.file.disposable.load()) << context << ": a temporary still published";
    }

    static std::vector<std::string> clean_log;

    // Every descriptor the replacement opened, it closed, whatever failed.
    static void expect_every_descriptor_closed(const std::string& context) {
        std::string open_ones;
        for (const auto& [fd, what] : plan.opened) {
            open_ones += what + " ";
        }
        EXPECT_EQ(open_ones, "") << context << ": left open";
    }
};

// Where an entry first stands in a log, or -1.
int position_of_in(const std::vector<std::string>& log, const std::string& entry) {
    for (size_t index = 0; index < log.size(); ++index) {
        if (log[index] == entry) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// Where each entry first stands in the log, or -1.
int position_of(const std::string& entry) {
    for (size_t index = 0; index < plan.log.size(); ++index) {
        if (plan.log[index] == entry) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

TEST_F(ReplacementCalls, RenamedTemporaryIsOnDiskBeforeTheRenameAndTheDirectoryAfter) {
    set_up(Way::renamed);
    start_plan();
    FileCalls calls = planned_calls();
    ASSERT_EQ(replace(&calls).result, ReplaceResult::written);
    int written = position_of("write temporary");
    int mode = static_cast<int>(plan.log.size());
    for (size_t index = static_cast<size_t>(written); index < plan.log.size(); ++index) {
        if (plan.log[index] == "change_mode temporary") {
            mode = static_cast<int>(index);
            break;
        }
    }
    int flushed = position_of("flush temporary");
    int renamed = position_of("rename temporary Smith.app");
    int directory_flushed = position_of("flush directory");
    EXPECT_TRUE(written >= 0 && written < mode && mode < flushed && flushed < renamed && renamed < directory_flushed)
        << "the mode goes on after the write, which clears set-ID bits\n" << log_text();
}

// The copy is whole, on disk and under its final name, that name on disk, before the old file is
// first touched; the old file is cut to nothing, on disk, before the new content goes in.
TEST_F(ReplacementCalls, InPlaceCopyIsOnDiskUnderItsNameBeforeTheOldFileIsTouched) {
    set_up(Way::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    ASSERT_EQ(replace(&calls).result, ReplaceResult::written);
    int copy_flushed = position_of("flush temporary");
    int named = position_of("link temporary Smith.app~");
    int temporary_gone = position_of("unlink temporary");
    int directory_flushed = position_of("flush directory");
    int cut = position_of("truncate Smith.app");
    int cut_flushed = position_of("flush Smith.app");
    int first_write = position_of("write Smith.app");
    EXPECT_TRUE(copy_flushed >= 0 && copy_flushed < named && named < temporary_gone && temporary_gone < directory_flushed &&
                directory_flushed < cut && cut < cut_flushed && cut_flushed < first_write)
        << log_text();
    // Removed by its own name, or where the system can, taken away first and removed there.
    int removed = std::max(position_of("unlink Smith.app~"), position_of("unlink aside"));
    EXPECT_GT(removed, first_write) << log_text();
    // The copy's removal on disk too, so that no power cut brings back a copy the run said it removed.
    bool flushed_after_removal = false;
    for (size_t index = static_cast<size_t>(std::max(removed, 0)); index < plan.log.size(); ++index) {
        flushed_after_removal = flushed_after_removal || plan.log[index] == "flush directory";
    }
    EXPECT_TRUE(flushed_after_removal) << log_text();
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

std::vector<std::string> ReplacementCalls::clean_log;

// The calls whose failure still lets the file be written, each way, wherever they come or only the
// last time; any other that fails leaves it unwritten.
struct HarmlessFailure {
    Way way;
    const char* entry;
    bool only_the_last = false;
};
constexpr HarmlessFailure harmless_failures[] = {
    // The look for an earlier copy: none is said.
    {Way::new_file, "look Smith.app~"},
    {Way::renamed, "look Smith.app~"},
    {Way::in_place, "look Smith.app~"},
    // The directory flushed once the file is in place: the old content or the new is there.
    {Way::new_file, "open directory"},
    {Way::new_file, "flush directory"},
    {Way::new_file, "close directory"},
    {Way::renamed, "open directory"},
    {Way::renamed, "flush directory"},
    {Way::renamed, "close directory"},
    // In place, the first time is the copy's name going to disk, which must before the old file is
    // cut.
    {Way::in_place, "open directory", true},
    {Way::in_place, "flush directory", true},
    {Way::in_place, "close directory", true},
    // The old file only read, then left for the renamed temporary.
    {Way::renamed, "close Smith.app"},
    // An attribute check that cannot tell, or a mode the temporary did not take: rewritten in
    // place; the mode a second time, which the temporary has by then.
    {Way::renamed, "attributes Smith.app"},
    {Way::renamed, "flags Smith.app"},
    {Way::renamed, "flags temporary"},
    {Way::renamed, "change_mode temporary"},
    {Way::renamed, "status temporary"},
    // The copy's mode, which a new temporary has; its close once the file is written; the checks
    // before its removal, and the removal: the copy then stays, and is said to.
    {Way::in_place, "change_mode temporary"},
    {Way::in_place, "close temporary"},
    {Way::in_place, "status temporary"},
    {Way::in_place, "unlink Smith.app~"},
    // The copy taken away before its removal, looked at there and removed: where any of these
    // fails, the look and the removal by its own name, or the copy put back and said to stay.
    {Way::in_place, "rename_no_replace Smith.app~ aside"},
    {Way::in_place, "look aside"},
    {Way::in_place, "unlink aside"},
};

// Whether the failing call, the clean run's call at index, is one of those above.
bool failure_is_harmless(Way way, const std::vector<std::string>& log, size_t index) {
    const std::string& entry = log[index];
    bool last = std::find(log.begin() + static_cast<std::ptrdiff_t>(index) + 1, log.end(), entry) == log.end();
    for (const HarmlessFailure& harmless : harmless_failures) {
        if (harmless.way == way && entry == harmless.entry && (last || !harmless.only_the_last)) {
            return true;
        }
    }
    return false;
}

TEST_F(ReplacementCalls, EveryCallFailingKeepsTheOldContent) {
    for (const WayCase& way : ways) {
        int count = calls_of_a_clean_run(way.way);
        for (int error : {EIO, ENOSPC, EFBIG}) {
            for (int failing = 1; failing <= count; ++failing) {
                set_up(way.way);
                start_plan(failing, error);
                FileCalls calls = planned_calls();
                Replacement replacement = replace(&calls);
                std::string context = std::string(way.name) + ", call " + std::to_string(failing) + " (" +
                                      plan.log[static_cast<size_t>(failing - 1)] + ") failing with " +
                                      std::strerror(error);
                expect_failure_kept_the_promise(way.way, replacement, context);
                EXPECT_TRUE(replacement.result != ReplaceResult::written ||
                            failure_is_harmless(way.way, clean_log, static_cast<size_t>(failing - 1)))
                    << context << ": written all the same\n" << log_text();
            }
        }
    }
}

TEST_F(ReplacementCalls, KillAtEveryCallKeepsTheOldContent) {
    for (const WayCase& way : ways) {
        int count = calls_of_a_clean_run(way.way);
        for (int killed = 1; killed <= count + 1; ++killed) {
            set_up(way.way);
            pid_t child = fork();
            if (child == 0) {
                start_plan(0, 0, killed);
                FileCalls calls = planned_calls();
                replace(&calls);
                kill(getpid(), SIGKILL);  // after the last call
            }
            int status = 0;
            ASSERT_TRUE(wait_for_child(child, &status, 10000, "the child killed at a call"));
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            expect_kill_kept_the_promise(way.way, std::string(way.name) + ", killed before call " +
                                                      std::to_string(killed));
        }
    }
}

// A file system that cannot flush (EINVAL) has done all it can: the file is written.
TEST_F(ReplacementCalls, FlushThatTheFileSystemCannotDoIsNoFailure) {
    for (const WayCase& way : ways) {
        set_up(way.way);
        start_plan();
        FileCalls calls = planned_calls();
        calls.flush_to_disk = [](int) {
            errno = EINVAL;
            return -1;
        };
        Replacement replacement = replace(&calls);
        EXPECT_EQ(replacement.result, ReplaceResult::written) << way.name;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content) << way.name;
        EXPECT_NE(replacement.copy, KeptCopy::kept) << way.name;
    }
}

// A file system that cannot tell data from holes (SEEK_DATA answered with EINVAL) has the whole
// old file copied as data: the rewrite in place goes on, and its copy is whole.
TEST_F(ReplacementCalls, FileSystemThatCannotTellHolesHasTheCopyMadeWhole) {
    set_up(Way::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    static off_t (*planned_seek)(int, off_t, int);
    planned_seek = calls.seek;
    calls.seek = [](int fd, off_t offset, int whence) -> off_t {
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
        if (whence == SEEK_DATA || whence == SEEK_HOLE) {
            errno = EINVAL;
            return -1;
        }
#endif
        return planned_seek(fd, offset, whence);
    };
    static bool copy_checked;
    copy_checked = false;
    static int (*planned_flush)(int);
    planned_flush = calls.flush_to_disk;
    calls.flush_to_disk = [](int fd) {
        if (!copy_checked && label_of(fd) == "temporary") {
            copy_checked = true;
            std::string copied(old_content.size() + 1, '\0');
            ssize_t length = pread(fd, &copied[0], copied.size(), 0);
            copied.resize(length > 0 ? static_cast<size_t>(length) : 0);
            EXPECT_TRUE(copied == old_content) << "the copy not whole: " << copied.size() << " bytes";
        }
        return planned_flush(fd);
    };
    Replacement replacement = replace(&calls);
    EXPECT_EQ(replacement.result, ReplaceResult::written) << log_text();
    EXPECT_TRUE(copy_checked);
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(read_whole_file("Other.app"), new_content);
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

// An attribute check that cannot tell what the old file carries keeps all of it: the file is
// rewritten in place beside a copy, never replaced by a renamed one.
TEST_F(ReplacementCalls, CheckThatCannotTellRewritesInPlace) {
    for (bool flags : {false, true}) {
        set_up(Way::renamed);
        ino_t inode = status_of("Smith.app").st_ino;
        start_plan();
        FileCalls calls = planned_calls();
        if (flags) {
            calls.inode_flags = [](int fd, unsigned long* value) {
                return label_of(fd) == "Smith.app" ? -1 : real()->inode_flags(fd, value);
            };
        } else {
            calls.carries_attributes = [](int) { return -1; };
        }
        const char* which = flags ? "inode flags" : "attributes";
        EXPECT_EQ(replace(&calls).result, ReplaceResult::written) << which;
        EXPECT_EQ(status_of("Smith.app").st_ino, inode) << which << ": replaced by another file";
        EXPECT_GE(position_of("link temporary Smith.app~"), 0) << which << "\n" << log_text();
        EXPECT_EQ(read_whole_file("Smith.app"), new_content) << which;
        EXPECT_EQ(list_files("."), "Smith.app") << which;
    }
}

// A file system that keeps no modes (FAT) fails every mode change while every file there has the
// mount's mode: that is no failure, and the old file is replaced by a renamed one as anywhere
// else. Where a mode change fails and the temporary's mode differs, the rewrite in place keeps the
// old file's.
TEST_F(ReplacementCalls, ModeChangeThatTheFileSystemCannotMakeIsNoFailure) {
    for (int error : {ENOSYS, EPERM}) {
        for (bool mount_mode : {true, false}) {
            set_up(Way::renamed);
            ino_t inode = status_of("Smith.app").st_ino;
            static int refused;
            refused = error;
            start_plan();
            FileCalls calls = planned_calls();
            calls.change_mode = [](int, mode_t) {
                errno = refused;
                return -1;
            };
            if (mount_mode) {
                calls.look = [](const char* path, struct stat* status) {
                    int looked = real()->look(path, status);
                    status->st_mode = (status->st_mode & S_IFMT) | 0755;
                    return looked;
                };
                calls.status = [](int fd, struct stat* status) {
                    int found = real()->status(fd, status);
                    status->st_mode = (status->st_mode & S_IFMT) | 0755;
                    return found;
                };
            }
            std::string context = std::string(std::strerror(error)) + (mount_mode ? ", the mount's mode" : "");
            EXPECT_EQ(replace(&calls).result, ReplaceResult::written) << context << "\n" << log_text();
            EXPECT_EQ(read_whole_file("Smith.app"), new_content) << context;
            EXPECT_EQ(status_of("Smith.app").st_ino != inode, mount_mode) << context << ": renamed";
            if (!mount_mode) {
                EXPECT_EQ(status_of("Smith.app").st_mode & 07777, 0644u) << context;
            }
            EXPECT_EQ(list_files("."), "Smith.app") << context;
        }
    }
}

// A file system that says a mode change was made but keeps every file at the mount's mode (NTFS
// through ntfs-3g): the in-place rewrite's copy keeps that mode, which gives no one more than the
// old file does, so nothing is lost by it and the file is written; a copy that would give others
// more than the old file does is refused.
TEST_F(ReplacementCalls, ModeSaidSetButNotKeptIsNoFailureWhereTheCopyGivesNoMore) {
    for (mode_t mount : {mode_t{0777}, mode_t{0644}}) {
        set_up(Way::in_place);
        static mode_t kept;
        kept = mount;
        ASSERT_EQ(chmod("Smith.app", 0600), 0);
        start_plan();
        FileCalls calls = planned_calls();
        calls.change_mode = [](int, mode_t) { return 0; };  // "done", but nothing changes
        calls.status = [](int fd, struct stat* status) {
            int found = real()->status(fd, status);
            if (label_of(fd) != "Smith.app") {
                status->st_mode = (status->st_mode & S_IFMT) | kept;
            }
            return found;
        };
        if (mount == 0777) {
            ASSERT_EQ(chmod("Smith.app", 0777), 0);  // the mount's mode, the old file's too
        }
        ReplaceResult result = replace(&calls).result;
        if (mount == 0777) {
            EXPECT_EQ(result, ReplaceResult::written) << log_text();
            EXPECT_EQ(read_whole_file("Smith.app"), new_content);
            EXPECT_EQ(list_files("."), "Other.app Smith.app");
        } else {
            EXPECT_NE(result, ReplaceResult::written) << "a copy readable by others of a file only its owner reads";
            EXPECT_TRUE(read_whole_file("Smith.app") == old_content);
            EXPECT_EQ(list_files("."), "Other.app Smith.app");
        }
    }
}

// A mode change that drops the set-group-ID bit (as the system does for one who is not in the
// file's group): on the temporary at first, the old file is rewritten in place and keeps it; once
// the content is written, the file is not written, the old one left whole.
TEST_F(ReplacementCalls, SetGroupIdBitLostIsNeverTakenForTheMode) {
    for (int dropped_at : {1, 2}) {
        set_up(Way::renamed);
        ASSERT_EQ(chmod("Smith.app", 02755), 0);
        ino_t inode = status_of("Smith.app").st_ino;
        static int drop_at;
        static int changes;
        drop_at = dropped_at;
        changes = 0;
        start_plan();
        FileCalls calls = planned_calls();
        calls.change_mode = [](int fd, mode_t mode) {
            return real()->change_mode(fd, ++changes >= drop_at ? mode & ~static_cast<mode_t>(S_ISGID) : mode);
        };
        Replacement replacement = replace(&calls);
        EXPECT_EQ(status_of("Smith.app").st_mode & 07777, 02755u) << "dropped at change " << dropped_at;
        EXPECT_EQ(status_of("Smith.app").st_ino, inode) << "dropped at change " << dropped_at;
        if (dropped_at == 1) {
            EXPECT_EQ(replacement.result, ReplaceResult::written);
            EXPECT_EQ(read_whole_file("Smith.app"), new_content);
        } else {
            EXPECT_EQ(replacement.result, ReplaceResult::not_written);
            EXPECT_EQ(read_whole_file("Smith.app"), old_content);
        }
        EXPECT_EQ(list_files("."), "Smith.app") << "dropped at change " << dropped_at;
    }
}

// A close of the rewritten file that fails (a deferred write error, as NFS and quotas report
// there) is no file written: the old content goes back through the name opened again, since the
// descriptor is closed whatever close gives, and the copy goes.
TEST_F(ReplacementCalls, FailedCloseOfTheRewrittenFilePutsTheOldContentBack) {
    set_up(Way::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    calls.close = [](int fd) {
        static bool failed = false;
        bool failing = !failed && label_of(fd) == "Smith.app" && position_of("write Smith.app") >= 0;
        plan.log.push_back("close " + label_of(fd));
        plan.opened.erase(fd);
        real()->close(fd);
        failed = failed || failing;
        if (failing) {
            errno = EIO;
            return -1;
        }
        return 0;
    };
    Replacement replacement = replace(&calls);
    EXPECT_EQ(replacement.result, ReplaceResult::not_written);
    EXPECT_EQ(replacement.error, EIO) << "the close's reason, for the line that says why";
    EXPECT_NE(replacement.copy, KeptCopy::kept) << log_text();
    EXPECT_EQ(read_whole_file("Smith.app"), old_content);
    EXPECT_EQ(status_of("Smith.app").st_ino, status_of("Other.app").st_ino);
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
}

// A fault signal sent from outside the moment the temporary is created, before the fault handler
// knows of it, waits until it does: the temporary is removed all the same.
TEST_F(ReplacementCalls, FaultSignalAsTheTemporaryIsCreatedRemovesIt) {
    for (Way way : {Way::new_file, Way::renamed}) {
        set_up(way);
        pid_t child = fork();
        if (child == 0) {
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            signal(SIGABRT, SIG_DFL);
            FileCalls calls = *real();
            calls.open = [](const char* path, int flags, mode_t mode) {
                int fd = real()->open(path, flags, mode);
                if ((flags & O_CREAT) != 0) {
                    kill(getpid(), SIGABRT);
                }
                return fd;
            };
            replace(&calls);
            _exit(0);
        }
        int status = 0;
        ASSERT_TRUE(wait_for_child(child, &status, 5000, "the child sent a fault signal at the temporary's creation"));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
        EXPECT_EQ(list_files("."), way == Way::new_file ? "" : "Smith.app");
    }
}

// Another program removing or replacing NAME~ while the file is rewritten in place: with the new
// content written, or with the old content put back after the new one failed, or with even that
// failing, NAME~ is never removed nor said to hold the old content, since it is no longer this
// run's copy; and where the old content is needed still, it is kept under a name of its own.
TEST_F(ReplacementCalls, CopyTakenAwayMeanwhileIsNeverSaidToBeKept) {
    const struct {
        const char* when;
        int failing_flushes;  // of Smith.app after its cut: 0 none, 1 the new content's, 2 the put-back's too
        // and no file can be made beside it either: 0 there is, 1 none opens, 2 its write fails, 3
        // every name for it is taken
        int no_room_beside;
    } whens[] = {{"written", 0, 0}, {"put back", 1, 0}, {"not put back", 2, 0},
                 {"not put back, no room beside", 2, 1}, {"not put back, the copy beside cut short", 2, 2},
                 {"not put back, every name beside taken", 2, 3}};
    for (const auto& when : whens) {
        for (bool replaced : {false, true}) {
            std::string context = std::string(when.when) + (replaced ? ", NAME~ replaced" : ", NAME~ removed");
            set_up(Way::in_place);
            static int failing;
            static bool replacing;
            static int flushes;
            static int no_room;
            failing = when.failing_flushes;
            replacing = replaced;
            flushes = 0;
            no_room = when.no_room_beside;
            start_plan();
            FileCalls calls = planned_calls();
            static int (*planned_open)(const char*, int, mode_t);
            planned_open = calls.open;
            calls.open = [](const char* path, int flags, mode_t mode) {
                // The copy beside is written under a name of the run's own first.
                bool beside = std::strncmp(path, ".Smith.app~.", 12) == 0;
                if ((no_room == 1 || no_room == 3) && beside) {
                    errno = no_room == 1 ? ENOSPC : EEXIST;
                    return -1;
                }
                int fd = planned_open(path, flags, mode);
                if (no_room == 2 && beside) {
                    plan.opened[fd] = "beside";
                }
                return fd;
            };
            static ssize_t (*planned_write)(int, const void*, size_t);
            planned_write = calls.write;
            calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
                if (label_of(fd) == "beside") {
                    ssize_t some = planned_write(fd, bytes, count / 2);  // a start, then a full disk
                    if (some > 0) {
                        return some;
                    }
                    errno = ENOSPC;
                    return -1;
                }
                return planned_write(fd, bytes, count);
            };
            calls.truncate = [](int fd, off_t length) {
                if (length == 0 && label_of(fd) == "Smith.app" && flushes == 0) {
                    unlink("Smith.app~");
                    if (replacing) {
                        write_old("Smith.app~", "another program's");
                    }
                }
                return real()->truncate(fd, length);
            };
            calls.flush_to_disk = [](int fd) {
                // The cut's flush, then the new content's, then the put-back's cut and content.
                if (label_of(fd) == "Smith.app" && ++flushes >= 2 && flushes <= 1 + failing) {
                    errno = EIO;
                    return -1;
                }
                return real()->flush_to_disk(fd);
            };
            Replacement replacement = replace(&calls);
            EXPECT_EQ(replacement.result == ReplaceResult::written, when.failing_flushes == 0) << context;
            // Removed by the other program, it is said to be only where it was still needed.
            KeptCopy said = replaced ? KeptCopy::replaced : when.failing_flushes == 2 ? KeptCopy::taken_away : KeptCopy::none;
            EXPECT_EQ(static_cast<int>(replacement.copy), static_cast<int>(said)) << context;
            EXPECT_EQ(read_whole_file("Smith.app~"), replaced ? "another program's" : "") << context;
            if (when.failing_flushes == 1) {
                EXPECT_TRUE(read_whole_file("Smith.app") == old_content) << context << ": the old content not back";
            }
            // Not put back, the old content was only in the copy still open: it is written out
            // from there, to a name of its own beside the file.
            std::string beside = "Smith.app~000000";
            if (replacement.kept_beside >= 0) {
                std::snprintf(&beside[10], 7, "%06ld", replacement.kept_beside);
            }
            bool needed = when.failing_flushes == 2;
            EXPECT_EQ(replacement.kept_beside >= 0, needed && when.no_room_beside == 0) << context;
            EXPECT_EQ(replacement.content_lost, needed && when.no_room_beside != 0) << context;
            if (needed && when.no_room_beside == 0) {
                EXPECT_TRUE(read_whole_file(beside) == old_content) << context << ": not kept beside";
            }
            if (when.no_room_beside != 0) {
                EXPECT_EQ(list_files("."), replaced ? "Other.app Smith.app Smith.app~" : "Other.app Smith.app") << context;
            }
        }
    }
}

// Another program's file put at NAME~ at the last moment, just before the copy is removed: it is
// never the one removed, and the run says it is left. Where the system cannot take a name away
// without replacing another (no renameat2), the look and the removal stay two steps, and this
// moment is the one the README names.
TEST_F(ReplacementCalls, FileSwappedInAtTheCopysNameJustBeforeItsRemovalIsLeft) {
    write_old("probe", "x");
    if (real()->rename_no_replace("probe", "probe2") != 0) {
        GTEST_SKIP() << "no rename that never replaces here: " << std::strerror(errno);
    }
    set_up(Way::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    // At the last call before the copy would go, whichever the system makes: taken away, or removed.
    static bool swapped;
    swapped = false;
    static auto swap = [](const char* path) {
        if (!swapped && std::strcmp(path, "Smith.app~") == 0) {
            swapped = true;
            unlink("Smith.app~");
            write_old("Smith.app~", "another program's");
        }
    };
    calls.rename_no_replace = [](const char* from, const char* to) {
        swap(from);
        return real()->rename_no_replace(from, to);
    };
    calls.unlink = [](const char* path) {
        swap(path);
        return real()->unlink(path);
    };
    Replacement replacement = replace(&calls);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(replacement.result, ReplaceResult::written);
    EXPECT_EQ(static_cast<int>(replacement.copy), static_cast<int>(KeptCopy::replaced));
    EXPECT_EQ(read_whole_file("Smith.app~"), "another program's");
    EXPECT_EQ(read_whole_file("Smith.app"), new_content);
    EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~");
}

// Where the system cannot take a name away without replacing another (ENOSYS, as on the BSDs and
// macOS) or the file system cannot (EINVAL), the copy is looked at and removed by its own name:
// once the file is written, nothing is left beside it.
TEST_F(ReplacementCalls, CopyIsRemovedWhereNoNameCanBeTakenAwayWhole) {
    for (int error : {ENOSYS, EINVAL}) {
        set_up(Way::in_place);
        start_plan();
        FileCalls calls = planned_calls();
        static int refused;
        refused = error;
        calls.rename_no_replace = [](const char*, const char*) {
            errno = refused;
            return -1;
        };
        Replacement replacement = replace(&calls);
        EXPECT_EQ(replacement.result, ReplaceResult::written) << std::strerror(error);
        EXPECT_EQ(static_cast<int>(replacement.copy), static_cast<int>(KeptCopy::none)) << std::strerror(error);
        EXPECT_EQ(list_files("."), "Other.app Smith.app") << std::strerror(error);
    }
}

// A name that the temporary's or the copy's name beside it could not hold is refused untouched.
TEST_F(ReplacementCalls, NameTooLongForItsNeighboursIsRefused) {
    std::string name(505, 'n');
    EXPECT_EQ(replace_file(name.c_str(), new_content, sizeof new_content - 1, real()).result, ReplaceResult::not_opened);
    EXPECT_EQ(list_files("."), "");
}

// A file the user may write but not read, that only a rewrite in place keeps whole (it has a
// second link), cannot be copied first: it is refused, nothing changed and nothing left open.
TEST_F(ReplacementCalls, WriteOnlyFileThatMustBeRewrittenInPlaceIsRefusedUntouched) {
    set_up(Way::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    calls.open = [](const char* path, int flags, mode_t mode) {
        if (std::strcmp(path, "Smith.app") == 0 && (flags & O_ACCMODE) == O_RDWR) {
            errno = EACCES;  // as its mode 0200 gives anyone but root
            return -1;
        }
        int fd = real()->open(path, flags, mode);
        if (fd >= 0) {
            plan.opened[fd] = label_of(path);
        }
        return fd;
    };
    EXPECT_EQ(replace(&calls).result, ReplaceResult::not_opened);
    EXPECT_EQ(read_whole_file("Smith.app"), old_content);
    EXPECT_EQ(list_files("."), "Other.app Smith.app");
    expect_every_descriptor_closed("write-only, in place");
    expect_nothing_left_for_a_fault("write-only, in place");
}

// A copy that meets the old file's end before the size it had (another program cut it meanwhile)
// ends there, rather than reading on for ever.
TEST_F(ReplacementCalls, CopyThatMeetsTheEndEarlyEnds) {
    set_up(Way::in_place);
    pid_t child = fork();
    if (child == 0) {
        FileCalls calls = *real();
        calls.read = [](int fd, void* bytes, size_t count) -> ssize_t {
            static bool first = true;
            if (!first) {
                return 0;
            }
            first = false;
            return real()->read(fd, bytes, count);
        };
        _exit(replace(&calls).result == ReplaceResult::written ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(wait_for_child(child, &status, 5000, "the copy that met the end early"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A file planted at the temporary's name the moment before it is created is neither opened nor
// written over: another name is taken.
TEST_F(ReplacementCalls, FileAtTheTemporarysNameIsLeftAlone) {
    for (const WayCase& way : ways) {
        set_up(way.way);
        start_plan();
        FileCalls calls = planned_calls();
        static bool plant;
        plant = true;
        calls.open = [](const char* path, int flags, mode_t mode) {
            if ((flags & O_CREAT) != 0 && plant) {
                plant = false;
                write_old(path, "planted");
            }
            return real()->open(path, flags, mode);
        };
        EXPECT_EQ(replace(&calls).result, ReplaceResult::written) << way.name;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content) << way.name;
        std::string listing = list_files(".");
        ASSERT_TRUE(has_temporary(listing)) << way.name << ": " << listing;
        std::string planted = listing.substr(listing.find(".Smith.app."), 17);
        EXPECT_EQ(read_whole_file(planted), "planted") << way.name;
    }
}

// The temporary's name is made from the record's number: where every name it leads to is taken,
// the content cannot be written, and nothing is changed or removed.
TEST_F(ReplacementCalls, EveryTemporaryNameTakenIsAWriteErrorWithNothingChanged) {
    for (const WayCase& way : ways) {
        set_up(way.way);
        start_plan();
        FileCalls calls = planned_calls();
        calls.name_number = [] { return 3000007UL; };  // names from .Smith.app.000007 on
        for (int number = 7; number < 107; ++number) {
            char name[32];
            std::snprintf(name, sizeof name, ".Smith.app.%06d", number);
            write_old(name, "planted");
        }
        std::string before = list_files(".");
        EXPECT_EQ(replace(&calls).result, ReplaceResult::not_written) << way.name;
        EXPECT_EQ(list_files("."), before) << way.name;
        if (way.way != Way::new_file) {
            EXPECT_TRUE(read_whole_file("Smith.app") == old_content) << way.name << ": the old file changed";
        }
        EXPECT_EQ(read_whole_file(".Smith.app.000106"), "planted") << way.name;
    }
}

// The old file swapped for another between the rewrite and the put-back: the other file is left
// alone, a FIFO is not waited on, and the old content stays in the kept copy.
TEST_F(ReplacementCalls, PutBackAfterTheFileWasSwappedLeavesTheCopy) {
    for (bool fifo : {false, true}) {
        set_up(Way::in_place);
        if (fifo) {
            ASSERT_EQ(mkfifo("Swapped.app", 0644), 0);
        } else {
            write_old("Swapped.app", "another file");
        }
        start_plan();
        FileCalls calls = planned_calls();
        calls.close = [](int fd) {
            bool old_file = label_of(fd) == "Smith.app";
            plan.opened.erase(fd);
            real()->close(fd);
            if (old_file) {
                rename("Swapped.app", "Smith.app");
                errno = EIO;
                return -1;
            }
            return 0;
        };
        // In a child, so that a wait on the FIFO, with every ending signal held, fails the test
        // rather than hanging it.
        pid_t child = fork();
        if (child == 0) {
            Replacement replacement = replace(&calls);
            bool kept = replacement.result == ReplaceResult::not_written && replacement.copy == KeptCopy::kept;
            _exit(!kept ? 1 : !plan.opened.empty() ? 2 : 0);
        }
        int status = 0;
        ASSERT_TRUE(wait_for_child(child, &status, 5000, "the put-back onto a swapped file"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1) << "not written, the copy kept: " << status;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "a descriptor left open";
        EXPECT_EQ(read_whole_file("Smith.app~"), old_content);
        if (!fifo) {
            EXPECT_EQ(read_whole_file("Smith.app"), "another file");
        }
        EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~");
    }
}

// A put-back that fails leaves the copy and says so: the file's flushes failing once the cut is on
// disk, or every write to the file, the old content's too, while its flushes still work.
TEST_F(ReplacementCalls, FailedPutBackKeepsTheCopy) {
    for (bool every_write : {false, true}) {
        set_up(Way::in_place);
        start_plan();
        FileCalls calls = planned_calls();
        static int flushes_of_the_file;
        flushes_of_the_file = 0;
        if (every_write) {
            calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
                if (label_of(fd) == "Smith.app") {
                    errno = EIO;
                    return -1;
                }
                return real()->write(fd, bytes, count);
            };
        } else {
            calls.flush_to_disk = [](int fd) {
                if (label_of(fd) == "Smith.app" && ++flushes_of_the_file >= 2) {
                    errno = EIO;
                    return -1;
                }
                return real()->flush_to_disk(fd);
            };
        }
        Replacement replacement = replace(&calls);
        const char* context = every_write ? "every write failing" : "flushes failing";
        EXPECT_EQ(replacement.result, ReplaceResult::not_written) << context;
        EXPECT_EQ(replacement.copy, KeptCopy::kept) << context;
        EXPECT_EQ(read_whole_file("Smith.app~"), old_content) << context;
        EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~") << context;
    }
}

// The old file swapped for another file of the same file system between the look and the open (a
// rename by another program): that file is refused untouched, whichever way the old one would
// have gone.
TEST_F(ReplacementCalls, FileSwappedAfterTheLookIsRefusedUntouched) {
    for (const WayCase& way : {ways[1], ways[2]}) {
        set_up(way.way);
        write_old("Swapped.app", "another file");
        start_plan();
        plan.before = [](const std::string& entry) {
            if (entry == "open Smith.app") {
                rename("Swapped.app", "Smith.app");
            }
        };
        FileCalls calls = planned_calls();
        EXPECT_EQ(replace(&calls).result, ReplaceResult::not_opened) << way.name;
        EXPECT_EQ(read_whole_file("Smith.app"), "another file") << way.name;
        expect_every_descriptor_closed(way.name);
    }
}

// A fault signal during the write removes a temporary holding the new content, then ends the
// program as it would have; during an in-place rewrite it leaves the kept copy. One the caller
// ignored stays ignored.
TEST_F(ReplacementCalls, FaultSignalDuringTheWrite) {
    for (int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGTRAP, SIGSYS, SIGFPE}) {
        for (Way way : {Way::renamed, Way::in_place}) {
            std::string context = std::string(strsignal(signal_number)) + (way == Way::in_place ? ", in place" : "");
            set_up(way);
            int status = status_of_a_write_sending(signal_number, false);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << context << ": " << status;
            if (way == Way::renamed) {
                EXPECT_EQ(read_whole_file("Smith.app"), old_content) << context;
                EXPECT_EQ(list_files("."), "Smith.app") << context;
            } else {
                EXPECT_EQ(read_whole_file("Smith.app~"), old_content) << context;
                EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~") << context;
            }
            set_up(way);
            status = status_of_a_write_sending(signal_number, true);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << context << ", ignored: " << status;
            EXPECT_EQ(read_whole_file("Smith.app"), new_content) << context << ", ignored";
        }
    }
}

// An ending signal sent during the write waits until the file is in place, then takes effect.
// Every signal whose role ends the program, the real-time ones included, as the roles' table has
// them.
// The signals that end the program from outside, as the README lists them: each must wait while
// the file is written. Stated here apart from the roles' table, so that a wrong row there cannot
// take its own signal out of the test.
std::vector<int> signals_sent_to_end_it() {
    std::vector<int> sent = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU};
#ifdef SIGPWR
    sent.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) {
        sent.push_back(real_time);
    }
#endif
    return sent;
}

TEST_F(ReplacementCalls, EndingSignalDuringTheWriteTakesEffectOnceTheFileIsInPlace) {
    for (int signal_number : signals_sent_to_end_it()) {
        for (Way way : {Way::renamed, Way::in_place}) {
            std::string context = strsignal(signal_number) + std::string(way == Way::in_place ? ", in place" : "");
            set_up(way);
            int status = status_of_a_write_sending(signal_number, false);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << context << ": " << status;
            EXPECT_EQ(read_whole_file("Smith.app"), new_content) << context;
            EXPECT_EQ(list_files("."), way == Way::renamed ? "Smith.app" : "Other.app Smith.app") << context;
        }
    }
}

// A stop during the write (SIGTSTP, or SIGTTIN and SIGTTOU, which the terminal sends) waits, too,
// until the file is in place: a kill while the program is stopped then costs nothing.
TEST_F(ReplacementCalls, StopDuringTheWriteTakesEffectOnceTheFileIsInPlace) {
    for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        set_up(Way::renamed);
        pid_t child = fork();
        if (child == 0) {
            // A job of its own, as a shell would start it: its group then has a parent (this
            // test) in another group of the session, so it is not orphaned and its stops are
            // not discarded, however the suite was started (setsid, nohup with the shell gone).
            setpgid(0, 0);
            // At its default and unblocked, whatever another test in this process left.
            signal(stop, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, stop);
            sigprocmask(SIG_UNBLOCK, &only, nullptr);
            static int sent;
            sent = stop;
            FileCalls calls = *real();
            calls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
                if (count == sizeof new_content - 1) {
                    kill(getpid(), sent);
                }
                return real()->write(fd, bytes, count);
            };
            _exit(replace(&calls).result == ReplaceResult::written ? 0 : 1);
        }
        setpgid(child, child);
        int status = 0;
        pid_t seen = -1;
        for (int tries = 0; tries < 500 && seen != child; ++tries) {
            seen = waitpid(child, &status, WUNTRACED | WNOHANG);
            usleep(seen == child ? 0 : 10000);
        }
        ASSERT_EQ(seen, child) << strsignal(stop) << ": the child neither stopped nor ended";
        EXPECT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == stop) << strsignal(stop) << ": " << status;
        EXPECT_EQ(read_whole_file("Smith.app"), new_content) << strsignal(stop) << ": not in place when stopped";
        EXPECT_EQ(list_files("."), "Smith.app") << strsignal(stop);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
}


// The old content needed after all and NAME~ no longer the copy: another program removes NAME~ (or
// puts a file of its own there) as the old file is cut, and the new content's flush and the
// put-back's both fail, so that the old content is only in the copy still open and is written out
// beside the file. Each case plants what it needs on top.
struct OnlyInTheCopy {
    int flushes = 0;
    bool replaced = false;
    FileCalls planned{};
};
OnlyInTheCopy only_in_the_copy;

FileCalls calls_keeping_beside(bool replaced) {
    only_in_the_copy = OnlyInTheCopy{0, replaced, planned_calls()};
    FileCalls calls = only_in_the_copy.planned;
    calls.truncate = [](int fd, off_t length) {
        if (length == 0 && label_of(fd) == "Smith.app" && only_in_the_copy.flushes == 0) {
            unlink("Smith.app~");
            if (only_in_the_copy.replaced) {
                int planted = open("Smith.app~", O_WRONLY | O_CREAT | O_EXCL, 0644);
                ssize_t written = write(planted, "another program's", 17);
                static_cast<void>(written);
                close(planted);
            }
        }
        return only_in_the_copy.planned.truncate(fd, length);
    };
    calls.flush_to_disk = [](int fd) {
        // The cut's flush, then the new content's and the put-back's: both of those fail.
        if (label_of(fd) == "Smith.app" && ++only_in_the_copy.flushes >= 2 && only_in_the_copy.flushes <= 3) {
            only_in_the_copy.planned.flush_to_disk(fd);
            errno = EIO;
            return -1;
        }
        return only_in_the_copy.planned.flush_to_disk(fd);
    };
    return calls;
}

// The names beside the file that say they hold the old content whole: NAME~NNNNNN.
std::vector<std::string> kept_beside_names(const std::string& listing) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find(' ', start);
        end = end == std::string::npos ? listing.size() : end;
        std::string name = listing.substr(start, end - start);
        if (name.size() == 16 && name.rfind("Smith.app~", 0) == 0) {
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

// A kill at any call while the old content is written out beside the file leaves no file under a
// name that says it holds the old content (NAME~NNNNNN) but one that holds all of it; at most the
// run's own name (.NAME~.NNNNNN), which the design's table of leftovers names.
TEST_F(ReplacementCalls, KillWhileTheOldContentIsWrittenOutLeavesNoPartUnderItsName) {
    for (bool replaced : {false, true}) {
        set_up(Way::in_place);
        start_plan();
        FileCalls clean = calls_keeping_beside(replaced);
        Replacement outcome = replace(&clean);
        ASSERT_GE(outcome.kept_beside, 0) << "the scenario keeps the old content beside the file\n" << log_text();
        int first = position_of("open aside") + 1;  // the call that creates the copy beside
        ASSERT_GT(first, 0) << log_text();
        int count = plan.count;
        for (int killed = first; killed <= count + 1; ++killed) {
            set_up(Way::in_place);
            pid_t child = fork();
            if (child == 0) {
                start_plan(0, 0, killed);
                FileCalls calls = calls_keeping_beside(replaced);
                replace(&calls);
                kill(getpid(), SIGKILL);
            }
            int status = 0;
            ASSERT_TRUE(wait_for_child(child, &status, 10000, "the child killed at a call"));
            std::string listing = list_files(".");
            for (const std::string& name : kept_beside_names(listing)) {
                EXPECT_TRUE(read_whole_file(name) == old_content)
                    << "killed before call " << killed << ": " << name << " holds part of the old content";
            }
            EXPECT_TRUE(only_temporaries_beside(listing) || !kept_beside_names(listing).empty())
                << "killed before call " << killed << ": " << listing;
        }
    }
}

// Where the old content is written out whole beside the file but its flush or close fails, or its
// name or the directory's flush does, it is never removed: it stays, whole, and the result says
// where and whether it may not be on disk.
TEST_F(ReplacementCalls, OnlyCopyOfTheOldContentIsKeptWhateverFailsAfterItsWrite) {
    const struct {
        const char* call;  // the call that fails, the first of its kind after the copy beside is opened
        bool named;        // the copy then has its own name, NAME~NNNNNN
        bool on_disk;
        bool no_name = false;  // no name can be given to it: no link, no rename that never replaces
    } cases[] = {
        {"flush aside", false, false},
        {"close aside", false, false},
        {"link aside Smith.app~", true, true},  // a rename that never replaces names it
        {"link aside Smith.app~", false, true, true},
        {"flush directory", true, true},
    };
    for (const auto& test : cases) {
        set_up(Way::in_place);
        start_plan();
        FileCalls clean = calls_keeping_beside(false);
        replace(&clean);
        std::vector<std::string> log = plan.log;
        int opened = position_of("open aside");
        ASSERT_GE(opened, 0) << log_text();
        int failing = -1;
        for (size_t index = static_cast<size_t>(opened); index < log.size() && failing < 0; ++index) {
            if (log[index].rfind(test.call, 0) == 0) {
                failing = static_cast<int>(index) + 1;
            }
        }
        ASSERT_GT(failing, 0) << test.call << " is not among the calls\n" << log_text();
        set_up(Way::in_place);
        start_plan(failing, EIO);
        FileCalls calls = calls_keeping_beside(false);
        if (test.no_name) {
            static int (*planned_rename)(const char*, const char*);
            planned_rename = calls.rename_no_replace;
            calls.rename_no_replace = [](const char* from, const char* to) {
                if (label_of(from) == "aside" && std::strncmp(to, "Smith.app~", 10) == 0 && to[10] != '\0') {
                    errno = EPERM;
                    return -1;
                }
                return planned_rename(from, to);
            };
        }
        Replacement outcome = replace(&calls);
        EXPECT_EQ(outcome.result, ReplaceResult::not_written) << test.call;
        EXPECT_FALSE(outcome.content_lost) << test.call;
        std::string kept;
        if (test.named) {
            ASSERT_GE(outcome.kept_beside, 0) << test.call;
            char number[8];
            std::snprintf(number, sizeof number, "%06ld", outcome.kept_beside);
            kept = std::string("Smith.app~") + number;
        } else {
            ASSERT_GE(outcome.kept_aside, 0) << test.call;
            EXPECT_EQ(outcome.kept_aside_on_disk, test.on_disk) << test.call;
            char number[8];
            std::snprintf(number, sizeof number, "%06ld", outcome.kept_aside);
            kept = std::string(".Smith.app~.") + number;
            EXPECT_TRUE(kept_beside_names(list_files(".")).empty()) << test.call << ": " << list_files(".");
        }
        EXPECT_TRUE(read_whole_file(kept) == old_content) << test.call << ": " << kept << " not whole";
    }
}

// Another program's file moved onto NAME~ just before the run takes that name away to remove its
// copy: where the look at what was taken fails, it is not taken for the copy: it goes back, and
// nothing is removed.
TEST_F(ReplacementCalls, WhatCannotBeLookedAtIsNeverRemoved) {
    write_old("probe", "x");
    if (real()->rename_no_replace("probe", "probe2") != 0) {
        GTEST_SKIP() << "no rename that never replaces here: " << std::strerror(errno);
    }
    const struct {
        const char* call;
        int error;
    } cases[] = {{"look aside", EIO}, {"look aside", ENOMEM}, {"look aside", EACCES}, {"status temporary", EIO}};
    for (const auto& test : cases) {
        std::string context = std::string(test.call) + " failing with " + std::strerror(test.error);
        set_up(Way::in_place);
        start_plan();
        static bool swapped;
        swapped = false;
        FileCalls calls = planned_calls();
        calls.rename_no_replace = [](const char* from, const char* to) {
            if (!swapped && std::strcmp(from, "Smith.app~") == 0) {
                swapped = true;
                unlink("Smith.app~");
                write_old("Smith.app~", "another program's");
            }
            return real()->rename_no_replace(from, to);
        };
        // The look that comes after the take-away fails.
        static const char* failing_call;
        static int failing_error;
        failing_call = test.call;
        failing_error = test.error;
        plan.before = [](const std::string& entry) {
            if (swapped && entry == failing_call && plan.fail_at == 0) {
                plan.fail_at = plan.count + 1;
                plan.error = failing_error;
            }
        };
        Replacement outcome = replace(&calls);
        EXPECT_TRUE(swapped) << context;
        EXPECT_EQ(outcome.result, ReplaceResult::written) << context;
        EXPECT_EQ(static_cast<int>(outcome.copy), static_cast<int>(KeptCopy::unknown)) << context;
        EXPECT_EQ(read_whole_file("Smith.app~"), "another program's") << context;
        EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~") << context;
    }
}

// With no rename that never replaces, the look before the removal by name that fails removes
// nothing either.
TEST_F(ReplacementCalls, FailedLookBeforeARemovalByNameRemovesNothing) {
    set_up(Way::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    calls.rename_no_replace = [](const char*, const char*) {
        errno = ENOSYS;
        return -1;
    };
    static int (*planned_look)(const char*, struct stat*);
    planned_look = calls.look;
    calls.look = [](const char* path, struct stat* status) {
        if (std::strcmp(path, "Smith.app~") == 0 && position_of("truncate Smith.app") >= 0) {
            errno = EIO;
            return -1;
        }
        return planned_look(path, status);
    };
    Replacement outcome = replace(&calls);
    EXPECT_EQ(outcome.result, ReplaceResult::written);
    EXPECT_EQ(static_cast<int>(outcome.copy), static_cast<int>(KeptCopy::unknown));
    EXPECT_EQ(list_files("."), "Other.app Smith.app Smith.app~");
}

// Descriptors that run out before anything is changed: the name cannot take the file now, and
// the old file is as it was; the in-place path says so as the others do.
TEST_F(ReplacementCalls, DescriptorsRunningOutBeforeAnyChangeAreAnOpeningError) {
    for (const WayCase& way : ways) {
        int count = calls_of_a_clean_run(way.way);
        std::vector<std::string> log = clean_log;
        for (int failing = 1; failing <= count; ++failing) {
            const std::string& entry = log[static_cast<size_t>(failing - 1)];
            bool opens = entry.rfind("open", 0) == 0;
            // Only the opens before the old file is first touched: its cut, or a rename over it.
            bool before_any_change = position_of_in(log, "truncate Smith.app") < 0 ||
                                     failing - 1 < position_of_in(log, "truncate Smith.app");
            bool over = position_of_in(log, "rename temporary Smith.app") >= 0 &&
                        failing - 1 > position_of_in(log, "rename temporary Smith.app");
            if (!opens || !before_any_change || over) {
                continue;
            }
            set_up(way.way);
            start_plan(failing, EMFILE);
            FileCalls calls = planned_calls();
            Replacement outcome = replace(&calls);
            std::string context = std::string(way.name) + ", call " + std::to_string(failing) + " (" + entry + ")";
            if (outcome.result != ReplaceResult::written) {
                EXPECT_EQ(outcome.result, ReplaceResult::not_opened) << context;
                EXPECT_EQ(outcome.error, EMFILE) << context;
                EXPECT_EQ(read_whole_file("Smith.app"), way.way == Way::new_file ? "" : old_content) << context;
            }
        }
    }
}

}  // namespace
