// Replacing a file on Windows through its record of calls: every call of every way made to fail,
// and the run ended at every call as a kill ends it (nothing after that call runs, nothing is
// cleaned up, and every handle it held is closed, as Windows closes a killed process's).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "seam/host_seam.h"
#include "tests/windows/scratch_directory.h"
#include "windows/file_calls.h"

namespace {

const std::string old_file_content = [] {
    std::string content;
    for (int line = 0; content.size() < 10000; ++line) {
        content += "old line " + std::to_string(line) + "\n";
    }
    return content;
}();
const std::string new_file_content = "Name      : John Smith\n";

// The calls as made, each as its name and what it worked on; one made to fail with an error, or
// the run ended just before one; the number temporaries' names start from.
struct CallPlan {
    int count = 0;
    int fail_at = 0;
    DWORD error = 0;
    int kill_at = 0;
    unsigned long first_number = 4242;
    std::vector<std::string> log;
    std::map<HANDLE, std::string> opened;  // handle: what it was opened on
};
CallPlan plan;

const FileCalls* real() {
    return system_file_calls();
}

// What a name is to the log: the name, the other link, the copy's name, or one of the run's own.
std::string label_of(const wchar_t* name) {
    std::wstring text(name);
    if (text.rfind(L".Smith.app~.", 0) == 0) {
        return "aside";
    }
    if (text.rfind(L".Smith.app.", 0) == 0) {
        return "temporary";
    }
    if (text.rfind(L"Smith.app~", 0) == 0 && text.size() > 10) {
        return "beside";
    }
    return std::string(text.begin(), text.end());
}

std::string label_of(HANDLE file) {
    auto found = plan.opened.find(file);
    return found != plan.opened.end() ? found->second : "?";
}

// The run ends here, as a kill ends a process: the thread stops, and every handle is closed.
[[noreturn]] void end_the_run() {
    for (const auto& [handle, what] : plan.opened) {
        CloseHandle(handle);
    }
    plan.opened.clear();
    ExitThread(0);
}

bool intercepted(const std::string& call, const std::string& what) {
    plan.log.push_back(call + " " + what);
    ++plan.count;
    if (plan.count == plan.kill_at) {
        end_the_run();
    }
    if (plan.count == plan.fail_at) {
        SetLastError(plan.error);
        return true;
    }
    return false;
}

FileCalls planned_calls() {
    FileCalls calls = *real();
    calls.create = [](const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
        if (intercepted("create", label_of(name))) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = real()->create(name, access, share, disposition, flags);
        DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) {
            plan.opened[file] = label_of(name);
        }
        SetLastError(error);
        return file;
    };
    calls.information = [](HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
        return intercepted("information", label_of(file)) ? FALSE : real()->information(file, information);
    };
    calls.read = [](HANDLE file, void* bytes, DWORD count, DWORD* done) {
        return intercepted("read", label_of(file)) ? FALSE : real()->read(file, bytes, count, done);
    };
    calls.write = [](HANDLE file, const void* bytes, DWORD count, DWORD* done) {
        return intercepted("write", label_of(file)) ? FALSE : real()->write(file, bytes, count, done);
    };
    calls.rewind = [](HANDLE file) { return intercepted("rewind", label_of(file)) ? FALSE : real()->rewind(file); };
    calls.cut_here = [](HANDLE file) { return intercepted("cut", label_of(file)) ? FALSE : real()->cut_here(file); };
    calls.flush = [](HANDLE file) { return intercepted("flush", label_of(file)) ? FALSE : real()->flush(file); };
    // Closed whatever it gives, as the system does.
    calls.close = [](HANDLE file) {
        bool failing = intercepted("close", label_of(file));
        plan.opened.erase(file);
        BOOL closed = real()->close(file);
        if (failing) {
            SetLastError(plan.error);
            return FALSE;
        }
        return closed;
    };
    calls.replace = [](const wchar_t* name, const wchar_t* replacement, const wchar_t* backup) {
        return intercepted("replace", label_of(name) + " " + label_of(replacement) + " " + label_of(backup))
                   ? FALSE
                   : real()->replace(name, replacement, backup);
    };
    calls.move = [](const wchar_t* from, const wchar_t* to, DWORD flags) {
        return intercepted("move", label_of(from) + " " + label_of(to)) ? FALSE : real()->move(from, to, flags);
    };
    calls.remove = [](const wchar_t* name) {
        return intercepted("remove", label_of(name)) ? FALSE : real()->remove(name);
    };
    calls.remove_open = [](HANDLE file) {
        return intercepted("remove_open", label_of(file)) ? FALSE : real()->remove_open(file);
    };
    calls.name_number = [] { return plan.first_number; };
    return calls;
}

void start_plan(int fail_at = 0, DWORD error = 0, int kill_at = 0) {
    plan = CallPlan{};
    plan.fail_at = fail_at;
    plan.error = error;
    plan.kill_at = kill_at;
}

std::string log_text() {
    std::string text;
    for (const std::string& entry : plan.log) {
        text += entry + "\n";
    }
    return text;
}

// The three ways a file is put in place.
enum class FileWay { new_file, renamed, in_place };
struct WayCase {
    FileWay way;
    const char* name;
};
constexpr WayCase ways[] = {{FileWay::new_file, "new file"}, {FileWay::renamed, "renamed"}, {FileWay::in_place, "in place"}};

// A name beside the file as a Windows name.
std::wstring wide(const std::string& name) {
    return std::wstring(name.begin(), name.end());
}

// The names in the listing, one by one.
std::vector<std::string> names_in(const std::string& listing) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find(' ', start);
        end = end == std::string::npos ? listing.size() : end;
        names.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

Replacement replace_smith(const FileCalls* calls) {
    return replace_file("Smith.app", new_file_content.data(), new_file_content.size(), calls);
}

class WindowsReplacementCalls : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_directory_enter(&scratch)); }
    void TearDown() override { scratch_directory_leave(&scratch); }

    static void set_up(FileWay way) {
        for (const std::string& name : names_in(scratch_names())) {
            DeleteFileW(wide(name).c_str());
        }
        if (way != FileWay::new_file) {
            write_scratch_file(L"Smith.app", old_file_content);
        }
        if (way == FileWay::in_place) {
            ASSERT_TRUE(CreateHardLinkW(L"Other.app", L"Smith.app", nullptr));  // rewritten in place
        }
    }

    static Replacement replace(const FileCalls* calls) { return replace_smith(calls); }

    // What any run, ended anywhere, keeps: the old content or the new whole under the name, or the
    // old whole in NAME~; no name that says it holds the old content (NAME~, NAME~NNNNNN) but one
    // that holds all of it; nothing else beside the file but names of the run's own.
    static void expect_the_promise(FileWay way, const std::string& context) {
        std::string named = read_scratch_file(L"Smith.app");
        std::string kept = read_scratch_file(L"Smith.app~");
        std::string listing = scratch_names();
        if (way == FileWay::new_file) {
            EXPECT_TRUE(named == "(none)" || named == new_file_content) << context << ": " << named.size() << " bytes";
        } else {
            EXPECT_TRUE(named == old_file_content || named == new_file_content || kept == old_file_content)
                << context << ": " << named.size() << " bytes under the name, " << kept.size() << " kept";
        }
        if (way == FileWay::in_place) {
            EXPECT_EQ(read_scratch_file(L"Other.app"), named) << context;
        }
        for (const std::string& name : names_in(listing)) {
            std::string kind = label_of(wide(name).c_str());
            bool known = name == "Smith.app" || name == "Other.app" || kind == "temporary" || kind == "aside";
            bool says_old = name == "Smith.app~" || kind == "beside";
            EXPECT_TRUE(known || says_old) << context << ": " << listing;
            if (says_old) {
                EXPECT_TRUE(read_scratch_file(wide(name).c_str()) == old_file_content)
                    << context << ": " << name << " holds part of the old content";
            }
        }
    }

    static int calls_of_a_clean_run(FileWay way) {
        set_up(way);
        start_plan();
        FileCalls calls = planned_calls();
        EXPECT_EQ(replace(&calls).result, ReplaceResult::written);
        EXPECT_TRUE(plan.opened.empty());
        clean_log = plan.log;
        return plan.count;
    }

    static std::vector<std::string> clean_log;
    ScratchDirectory scratch{};
};

std::vector<std::string> WindowsReplacementCalls::clean_log;

// The calls whose failure still lets the file be written, each way, wherever they come or only
// once the content is in place: the looks at the name and at NAME~, whose handles only look; the
// old file, once replaced, removed from beside it (it then stays, and is said to); and in place,
// the copy's identity and its removal (it then stays, said to be NAME~ or not looked at), and the
// close of the copy's own handle once the file is written.
struct HarmlessFailure {
    FileWay way;
    const char* entry;
    bool after_the_content = false;
};
constexpr HarmlessFailure harmless_failures[] = {
    {FileWay::new_file, "create Smith.app~"},       {FileWay::renamed, "create Smith.app~"},
    {FileWay::in_place, "create Smith.app~"},       {FileWay::renamed, "close Smith.app"},
    {FileWay::in_place, "close Smith.app"},         {FileWay::renamed, "remove aside"},
    {FileWay::in_place, "information temporary"},   {FileWay::in_place, "information Smith.app~", true},
    {FileWay::in_place, "remove_open Smith.app~", true}, {FileWay::in_place, "close Smith.app~", true},
    {FileWay::in_place, "close temporary", true},
};

bool failure_is_harmless(FileWay way, const std::string& entry, bool after_the_content) {
    for (const HarmlessFailure& harmless : harmless_failures) {
        if (harmless.way == way && entry == harmless.entry && (after_the_content || !harmless.after_the_content)) {
            return true;
        }
    }
    return false;
}

TEST_F(WindowsReplacementCalls, EveryCallFailingKeepsTheOldContent) {
    for (const WayCase& way : ways) {
        int count = calls_of_a_clean_run(way.way);
        std::vector<std::string> log = clean_log;
        size_t content = 0;
        for (size_t index = 0; index < log.size(); ++index) {
            content = log[index].rfind("write Smith.app", 0) == 0 || log[index].rfind("replace", 0) == 0 ||
                              log[index] == "move temporary Smith.app"
                          ? index
                          : content;
        }
        for (DWORD error : {static_cast<DWORD>(ERROR_DISK_FULL), static_cast<DWORD>(ERROR_ACCESS_DENIED)}) {
            for (int failing = 1; failing <= count; ++failing) {
                set_up(way.way);
                start_plan(failing, error);
                FileCalls calls = planned_calls();
                Replacement outcome = replace(&calls);
                const std::string& entry = log[static_cast<size_t>(failing - 1)];
                std::string context = std::string(way.name) + ", call " + std::to_string(failing) + " (" + entry +
                                      ") failing with " + std::to_string(error);
                expect_the_promise(way.way, context);
                EXPECT_TRUE(plan.opened.empty()) << context << ": a handle left open";
                if (outcome.result == ReplaceResult::written) {
                    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_file_content) << context;
                    EXPECT_TRUE(failure_is_harmless(way.way, entry, static_cast<size_t>(failing - 1) > content))
                        << context << ": written all the same\n" << log_text();
                } else if (outcome.copy != KeptCopy::kept && outcome.kept_aside < 0 && outcome.kept_beside < 0) {
                    EXPECT_EQ(read_scratch_file(L"Smith.app"), way.way == FileWay::new_file ? "(none)" : old_file_content)
                        << context;
                }
                // A copy that stays is named; one that is named is there.
                bool copy = read_scratch_file(L"Smith.app~") != "(none)";
                EXPECT_EQ(copy, outcome.copy == KeptCopy::kept || outcome.copy == KeptCopy::unknown) << context;
            }
        }
    }
}

// The run on a thread of its own, ended before the call of that number.
DWORD WINAPI run_ended_at(void* calls) {
    replace_smith(static_cast<const FileCalls*>(calls));
    return 0;
}

TEST_F(WindowsReplacementCalls, KillAtEveryCallKeepsTheOldContent) {
    for (const WayCase& way : ways) {
        int count = calls_of_a_clean_run(way.way);
        for (int killed = 1; killed <= count; ++killed) {
            set_up(way.way);
            start_plan(0, 0, killed);
            FileCalls calls = planned_calls();
            HANDLE thread = CreateThread(nullptr, 0, run_ended_at, &calls, 0, nullptr);
            ASSERT_NE(thread, nullptr);
            ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0) << "the run ended at a call did not end";
            CloseHandle(thread);
            expect_the_promise(way.way, std::string(way.name) + ", ended before call " + std::to_string(killed) + " (" +
                                            clean_log[static_cast<size_t>(killed - 1)] + ")");
        }
    }
}

// A rewrite in place whose new content is shorter than the old leaves none of the old after it.
TEST_F(WindowsReplacementCalls, ShorterContentRewrittenInPlaceKeepsNoOldTail) {
    set_up(FileWay::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    ASSERT_EQ(replace(&calls).result, ReplaceResult::written);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_file_content);
    EXPECT_EQ(read_scratch_file(L"Other.app"), new_file_content);
    EXPECT_EQ(scratch_names(), "Other.app Smith.app");
}

// The old content not put back, NAME~ gone meanwhile: it is written out beside the file whole,
// under its own six-digit name, and said to be there; where its flush fails it stays under the
// run's own name, said to be perhaps not on the drive.
TEST_F(WindowsReplacementCalls, OldContentNeededAfterTheCopyWentIsKeptBeside) {
    for (bool flush_fails : {false, true}) {
        set_up(FileWay::in_place);
        start_plan();
        static bool flushing_fails;
        flushing_fails = flush_fails;
        plan.first_number = 123;  // fewer digits than six: the name has them all
        FileCalls calls = planned_calls();
        calls.write = [](HANDLE file, const void* bytes, DWORD count, DWORD* done) {
            // The new content's write, and the put-back's: NAME~ taken away (an open file removed
            // keeps its name until its last handle closes; moved, it goes at once), then they fail.
            if (label_of(file) == "Smith.app") {
                MoveFileExW(L"Smith.app~", L"Taken.app", 0);
                SetLastError(ERROR_DISK_FULL);
                return FALSE;
            }
            return real()->write(file, bytes, count, done);
        };
        calls.flush = [](HANDLE file) {
            if (flushing_fails && label_of(file) == "aside") {
                SetLastError(ERROR_CRC);
                return FALSE;
            }
            return real()->flush(file);
        };
        Replacement outcome = replace(&calls);
        std::string context = flush_fails ? "its flush failing" : "whole";
        EXPECT_EQ(outcome.result, ReplaceResult::not_written) << context;
        EXPECT_EQ(outcome.copy, KeptCopy::taken_away) << context;
        wchar_t kept[64];
        if (flush_fails) {
            ASSERT_GE(outcome.kept_aside, 0) << context;
            EXPECT_FALSE(outcome.kept_aside_on_disk) << context;
            std::swprintf(kept, 64, L".Smith.app%hs.%06ld", kept_copy_suffix, outcome.kept_aside);
        } else {
            ASSERT_GE(outcome.kept_beside, 0) << context;
            std::swprintf(kept, 64, L"Smith.app%hs%06ld", kept_copy_suffix, outcome.kept_beside);
        }
        EXPECT_EQ(read_scratch_file(kept), old_file_content) << context;
        EXPECT_EQ(std::wcslen(kept), flush_fails ? 18u : 16u) << context << ": six digits";
    }
}

// A file another program put at NAME~ meanwhile is never the one removed; what cannot be looked at
// is left too.
TEST_F(WindowsReplacementCalls, FileAtTheCopysNameMeanwhileIsNeverRemoved) {
    set_up(FileWay::in_place);
    start_plan();
    FileCalls calls = planned_calls();
    calls.flush = [](HANDLE file) {
        if (label_of(file) == "Smith.app") {  // the new content on the drive: NAME~ is another's now
            MoveFileExW(L"Smith.app~", L"Taken.app", 0);
            write_scratch_file(L"Smith.app~", "another program's");
        }
        return real()->flush(file);
    };
    Replacement outcome = replace(&calls);
    EXPECT_EQ(outcome.result, ReplaceResult::written);
    EXPECT_EQ(outcome.copy, KeptCopy::replaced);
    EXPECT_EQ(read_scratch_file(L"Smith.app~"), "another program's");
    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_file_content);
}

// Where the first names a temporary could take are taken, the next one is; where every one is, the
// content cannot be written, and nothing is changed.
TEST_F(WindowsReplacementCalls, TakenTemporaryNamesAreSteppedOverUntilNoneIsLeft) {
    for (const WayCase& way : ways) {
        for (int occupied : {1, 100}) {
            set_up(way.way);
            start_plan();
            for (int number = 0; number < occupied; ++number) {
                wchar_t name[64];
                std::swprintf(name, 64, L".Smith.app.%06lu", plan.first_number + static_cast<unsigned long>(number));
                write_scratch_file(name, "another program's");
            }
            FileCalls calls = planned_calls();
            Replacement outcome = replace(&calls);
            std::string context = std::string(way.name) + ", " + std::to_string(occupied) + " taken";
            if (occupied == 1) {
                EXPECT_EQ(outcome.result, ReplaceResult::written) << context;
                EXPECT_EQ(read_scratch_file(L"Smith.app"), new_file_content) << context;
            } else {
                EXPECT_EQ(outcome.result, ReplaceResult::not_written) << context;
                EXPECT_EQ(outcome.error, EEXIST) << context;
                EXPECT_EQ(read_scratch_file(L"Smith.app"), way.way == FileWay::new_file ? "(none)" : old_file_content) << context;
            }
        }
    }
}

// A file another program makes at a new name after the look is replaced, as an old one would be.
TEST_F(WindowsReplacementCalls, FileMadeAtANewNameMeanwhileIsReplaced) {
    set_up(FileWay::new_file);
    start_plan();
    FileCalls calls = planned_calls();
    calls.flush = [](HANDLE file) {
        write_scratch_file(L"Smith.app", "made meanwhile");
        return real()->flush(file);
    };
    Replacement outcome = replace(&calls);
    EXPECT_EQ(outcome.result, ReplaceResult::written);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_file_content);
    EXPECT_EQ(scratch_names(), "Smith.app");
}

// A write that takes nothing, yet says it did well, ends the write as a failure rather than being
// tried for ever.
TEST_F(WindowsReplacementCalls, WriteThatTakesNothingEndsAsAFailure) {
    for (const WayCase& way : ways) {
        set_up(way.way);
        start_plan();
        FileCalls calls = planned_calls();
        calls.write = [](HANDLE, const void*, DWORD, DWORD* done) {
            *done = 0;
            return TRUE;
        };
        Replacement outcome = replace(&calls);
        EXPECT_EQ(outcome.result, way.way == FileWay::in_place ? ReplaceResult::not_written : ReplaceResult::not_written)
            << way.name;
        EXPECT_EQ(read_scratch_file(L"Smith.app"), way.way == FileWay::new_file ? "(none)" : old_file_content) << way.name;
    }
}

// Windows' reasons as the C library's, as the line beside the error says them.
TEST_F(WindowsReplacementCalls, ReasonsAreSaidAsTheSystemsOwn) {
    const struct {
        DWORD windows_error;
        int error;
        ReplaceResult result;
    } cases[] = {
        {ERROR_ACCESS_DENIED, EACCES, ReplaceResult::not_written},
        {ERROR_SHARING_VIOLATION, EBUSY, ReplaceResult::not_written},
        {ERROR_DISK_FULL, ENOSPC, ReplaceResult::not_written},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, ReplaceResult::not_written},
        {ERROR_WRITE_PROTECT, EROFS, ReplaceResult::not_written},
    };
    for (const auto& test : cases) {
        set_up(FileWay::renamed);
        start_plan();
        static DWORD failing_error;
        failing_error = test.windows_error;
        FileCalls calls = planned_calls();
        calls.replace = [](const wchar_t*, const wchar_t*, const wchar_t*) {
            SetLastError(failing_error);
            return FALSE;
        };
        Replacement outcome = replace(&calls);
        EXPECT_EQ(outcome.result, test.result) << test.windows_error;
        EXPECT_EQ(outcome.error, test.error) << test.windows_error << ": " << std::strerror(outcome.error);
        EXPECT_EQ(read_scratch_file(L"Smith.app"), old_file_content) << test.windows_error;
        EXPECT_EQ(scratch_names(), "Smith.app") << test.windows_error;
    }
}

// A file with a second name that another program holds open for reading: the name cannot take the
// file now, and nothing is changed.
TEST_F(WindowsReplacementCalls, LinkedFileAnotherProgramHoldsOpenIsAnOpeningError) {
    set_up(FileWay::in_place);
    HANDLE held = CreateFileW(L"Smith.app", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    start_plan();
    FileCalls calls = planned_calls();
    Replacement outcome = replace(&calls);
    CloseHandle(held);
    EXPECT_EQ(outcome.result, ReplaceResult::not_opened);
    EXPECT_EQ(outcome.error, EBUSY);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), old_file_content);
    EXPECT_EQ(scratch_names(), "Other.app Smith.app");
}

}  // namespace
