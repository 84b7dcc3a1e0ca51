// The file on Windows: a new name, an old file replaced whole, one with a second link rewritten,
// the names and files Windows refuses, and every failure leaving the old content whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "windows/file_calls.h"
#include "windows/file_names.h"
#include "seam/host_seam.h"
#include "tests/windows/scratch_directory.h"

namespace {

// The two contents differ in length (the new one has a second line), so an overwrite that kept a
// tail or stopped short would show when the whole file is compared.
const std::string old_content = "Name      : the old one\n";
const std::string new_content = "Name      : John Smith\nBBS       : Smith's Board\n";

// The system's calls, but for one that fails with an error at its nth call.
enum class Failing { none, write, flush, replace, strand_old_file, move };

// The plan for one failure. The count runs from 1 and covers calls of the chosen kind alone, so at
// = 2 lets the first one through and fails the second.
struct FailingCall {
    Failing call = Failing::none;
    int at = 1;
    DWORD error = ERROR_DISK_FULL;
    int count = 0;
};

// The functions in the call table take no argument that could carry a plan, so they share this
// one. failing_calls sets it afresh for each use.
FailingCall failing;

// The && stops before the increment for calls of another kind, so those are not counted. With at =
// 2 the count goes 1, 2, 3: only the second call fails, and a later write, such as one that puts
// old content back, goes through.
bool fails_now(Failing call) {
    return failing.call == call && ++failing.count == failing.at;
}

BOOL failing_write(HANDLE file, const void* bytes, DWORD count, DWORD* done) {
    if (fails_now(Failing::write)) {
        // The error goes in just before the return because a caller learns the reason from
        // GetLastError. Nothing reaches the disk, and done is left as it was.
        SetLastError(failing.error);
        return FALSE;
    }
    return system_file_calls()->write(file, bytes, count, done);
}

BOOL failing_flush(HANDLE file) {
    if (fails_now(Failing::flush)) {
        SetLastError(failing.error);
        return FALSE;
    }
    return system_file_calls()->flush(file);
}

// ReplaceFileW's own way of failing halfway: the old file already under the backup's name.
BOOL failing_replace(const wchar_t* name, const wchar_t* replacement, const wchar_t* backup) {
    // Here the old file never leaves its name. The error is fixed, so the one held in the plan has
    // no part in this case.
    if (fails_now(Failing::replace)) {
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    // Both kinds really move the old file to the backup's name. They part afterwards in
    // failing_move: Failing::move lets the old file be moved back, strand_old_file does not.
    // Neither goes by the count, so each replace fails.
    if (failing.call == Failing::strand_old_file || failing.call == Failing::move) {
        MoveFileExW(name, backup, MOVEFILE_REPLACE_EXISTING);
        // Set after the move, since MoveFileExW may change the last error itself.
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        return FALSE;
    }
    return system_file_calls()->replace(name, replacement, backup);
}

// Under strand_old_file every move is refused, however often it is tried. Failing::move passes
// through to the system, as its failure has already happened in failing_replace.
BOOL failing_move(const wchar_t* from, const wchar_t* to, DWORD flags) {
    if (failing.call == Failing::strand_old_file) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return system_file_calls()->move(from, to, flags);
}

// Sets the plan with its count at zero and hands out one shared table, a copy of the system's with
// four entries exchanged. A second use changes the plan for whoever still holds the first pointer,
// so only one plan can be in force at a time.
const FileCalls* failing_calls(Failing call, int at = 1, DWORD error = ERROR_DISK_FULL) {
    failing = FailingCall{call, at, error, 0};
    static FileCalls calls = *system_file_calls();
    calls.write = failing_write;
    calls.flush = failing_flush;
    calls.replace = failing_replace;
    calls.move = failing_move;
    return &calls;
}

// Each test works with relative names inside its own scratch directory. If SetUp's assertion
// fails, gtest skips the test's body but still runs TearDown, so scratch_directory_leave can be
// handed a scratch that was never entered.
class WindowsFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_directory_enter(&scratch)); }
    void TearDown() override { scratch_directory_leave(&scratch); }
    Replacement replace(const char* name = "Smith.app", const FileCalls* calls = system_file_calls()) {
        return replace_file(name, new_content.data(), new_content.size(), calls);
    }
    ScratchDirectory scratch{};
};

TEST_F(WindowsFile, NewNameTakesTheContentWithNothingBeside) {
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::written);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_content);
    // The whole listing is compared, so a temporary file or a kept copy left behind fails the test
    // even when the content is right.
    EXPECT_EQ(scratch_names(), "Smith.app");
}

// What ReplaceFileW carries over (attributes, ACL, streams) is Windows' own; wine's carries none.
TEST_F(WindowsFile, OldFileIsReplacedWholeWithNothingLeftBeside) {
    write_scratch_file(L"Smith.app", old_content);
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::written);
    // -1 stands for no copy kept; the listing below confirms it on the disk.
    EXPECT_EQ(replacement.kept_beside, -1);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_content);
    EXPECT_EQ(scratch_names(), "Smith.app");
}

TEST_F(WindowsFile, FileWithASecondLinkIsRewrittenSoThatBothNamesHaveTheContent) {
    write_scratch_file(L"Smith.app", old_content);
    // CreateHardLinkW takes the new name first, then the existing one. Putting another file in
    // place of Smith.app would leave Other.app with the old content, so reading both names shows
    // that the shared file itself was rewritten.
    ASSERT_TRUE(CreateHardLinkW(L"Other.app", L"Smith.app", nullptr));
    EXPECT_EQ(replace().result, ReplaceResult::written);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), new_content);
    EXPECT_EQ(read_scratch_file(L"Other.app"), new_content);
    EXPECT_EQ(scratch_names(), "Other.app Smith.app");
}

TEST_F(WindowsFile, RewriteThatFailsPutsTheOldContentBack) {
    write_scratch_file(L"Smith.app", old_content);
    ASSERT_TRUE(CreateHardLinkW(L"Other.app", L"Smith.app", nullptr));
    // The first write is the kept copy's; the second the new content's.
    Replacement replacement = replace("Smith.app", failing_calls(Failing::write, 2));
    EXPECT_EQ(replacement.result, ReplaceResult::not_written);
    // The table fails with ERROR_DISK_FULL, a Windows code, while the replacement reports errno
    // values: this checks the translation as well.
    EXPECT_EQ(replacement.error, ENOSPC);
    EXPECT_EQ(replacement.copy, KeptCopy::none);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), old_content);
    EXPECT_EQ(read_scratch_file(L"Other.app"), old_content);
    EXPECT_EQ(scratch_names(), "Other.app Smith.app");
}

TEST_F(WindowsFile, RewriteBesideAnEarlierCopyIsRefusedWithTheCopyLeftAsItIs) {
    write_scratch_file(L"Smith.app", old_content);
    write_scratch_file(L"Smith.app~", "an earlier copy");
    // The second link is what calls for a rewrite in place, and with it a kept copy at Smith.app~,
    // where the earlier one already stands.
    ASSERT_TRUE(CreateHardLinkW(L"Other.app", L"Smith.app", nullptr));
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::not_opened);
    EXPECT_EQ(replacement.standing_copy, StandingCopy::earlier_copy);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), old_content);
    EXPECT_EQ(read_scratch_file(L"Smith.app~"), "an earlier copy");
}

TEST_F(WindowsFile, ReadOnlyFileIsRefusedUntouched) {
    write_scratch_file(L"Smith.app", old_content);
    ASSERT_TRUE(SetFileAttributesW(L"Smith.app", FILE_ATTRIBUTE_READONLY));
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::not_opened);
    EXPECT_EQ(replacement.error, EACCES);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), old_content);
    EXPECT_EQ(scratch_names(), "Smith.app");
}

TEST_F(WindowsFile, DirectoryAtTheNameIsRefusedUntouched) {
    ASSERT_TRUE(CreateDirectoryW(L"Smith.app", nullptr));
    Replacement replacement = replace();
    EXPECT_EQ(replacement.result, ReplaceResult::not_opened);
    EXPECT_EQ(replacement.error, 0) << "the name is taken by something other than a file";
    EXPECT_EQ(scratch_names(), "Smith.app");
    // The checks above are EXPECT, not ASSERT, so a mismatch there still reaches this removal.
    RemoveDirectoryW(L"Smith.app");
}

TEST_F(WindowsFile, FileThatAnotherProgramHoldsWithoutSharingStaysWhole) {
    write_scratch_file(L"Smith.app", old_content);
    // A share mode of 0 makes Windows refuse other opens of the file for reading, writing or
    // deleting until the handle is closed.
    HANDLE held = CreateFileW(L"Smith.app", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Replacement replacement = replace();
    // Closed before the content is read, as read_scratch_file would be shut out too. The result is
    // only required not to be written, which leaves open whether the refusal comes at opening or
    // later.
    CloseHandle(held);
    EXPECT_NE(replacement.result, ReplaceResult::written);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), old_content);
    EXPECT_EQ(scratch_names(), "Smith.app");
}

struct FailureCase {
    const char* name;
    Failing call;
    bool old_file;
};

class WindowsFileFailure : public WindowsFile, public testing::WithParamInterface<FailureCase> {};

// Without an old file, the name must still be missing afterwards: read_scratch_file then gives
// "(none)" and the listing is empty.
TEST_P(WindowsFileFailure, LeavesTheOldContentWholeAndNothingBeside) {
    if (GetParam().old_file) {
        write_scratch_file(L"Smith.app", old_content);
    }
    Replacement replacement = replace("Smith.app", failing_calls(GetParam().call));
    EXPECT_EQ(replacement.result, ReplaceResult::not_written);
    EXPECT_NE(replacement.error, 0);
    EXPECT_EQ(replacement.kept_beside, -1);
    EXPECT_EQ(read_scratch_file(L"Smith.app"), GetParam().old_file ? old_content : "(none)");
    EXPECT_EQ(scratch_names(), GetParam().old_file ? "Smith.app" : "");
}

// strand_old_file is left out because it ends with the name empty and the old content elsewhere,
// which breaks what this test demands; it has a test of its own below.
const FailureCase failure_cases[] = {
    {"WriteOverAnOldFile", Failing::write, true},
    {"FlushOverAnOldFile", Failing::flush, true},
    {"WriteOfANewName", Failing::write, false},
    {"ReplaceWithTheOldFileStillInPlace", Failing::replace, true},
    {"ReplaceWithTheOldFileMovedAsideAndBack", Failing::move, true},
};
// The row's name becomes the end of the test's name, as in /WriteOverAnOldFile, so gtest needs
// each to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Each, WindowsFileFailure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

TEST_F(WindowsFile, ReplaceThatStrandsTheOldFileSaysWhereItIsKept) {
    write_scratch_file(L"Smith.app", old_content);
    Replacement replacement = replace("Smith.app", failing_calls(Failing::strand_old_file));
    EXPECT_EQ(replacement.result, ReplaceResult::not_written);
    // An ASSERT, since the number goes into the file name below and a negative one would name
    // nothing.
    ASSERT_GE(replacement.kept_aside, 0);
    EXPECT_TRUE(replacement.kept_aside_on_disk);
    wchar_t kept[64];
    // With 42 as the number the name is .Smith.app, the suffix, then .000042. %hs is needed
    // because the suffix is a narrow string in a wide format.
    std::swprintf(kept, 64, L".Smith.app%hs.%06ld", kept_copy_suffix, replacement.kept_aside);
    EXPECT_EQ(read_scratch_file(kept), old_content);
}

struct NameCase {
    const char* name;
    bool allowed;
};

TEST(WindowsFileNames, AsWindowsTakesThem) {
    // Device names are refused in either case and with an extension or a space after them, yet
    // CONSOLE.app passes because it only begins like one. A dot or space at the end is refused
    // since Windows drops it, which would put the file under another name.
    const NameCase cases[] = {
        {"Smith.app", true},  {"CONSOLE.app", true}, {"A.B.app", true},    {"Sm\xC3\xAFth.app", true},
        {"CON.app", false},   {"con.app", false},    {"NUL", false},       {"LPT1.app", false},
        {"COM9.app", false},  {"AUX .app", false},   {"a:b.app", false},   {"a\\b.app", false},
        {"a<b.app", false},   {"a|b.app", false},    {"a?b.app", false},   {"a*b.app", false},
        {"a\"b.app", false},  {"Smith.", false},     {"Smith ", false},    {"Sm\x01th.app", false},
        {"", false},
    };
    for (const NameCase& test : cases) {
        wchar_t wide[MAX_PATH];
        // The length of -1 takes in the closing null, so even the empty name converts to one
        // character and passes this check.
        ASSERT_GT(MultiByteToWideChar(CP_UTF8, 0, test.name, -1, wide, MAX_PATH), 0);
        EXPECT_EQ(windows_name_allowed(wide), test.allowed) << '"' << test.name << '"';
    }
}

TEST_F(WindowsFile, ForbiddenNameIsRefusedWithNothingMade) {
    // On NTFS a:b.app would open a stream of a file called a, which is why the empty listing
    // matters here. The last name is not valid UTF-8 and gets the same EINVAL.
    for (const char* name : {"CON.app", "a:b.app", "Smith.", "\xFF\xFE.app"}) {
        Replacement replacement = replace(name);
        EXPECT_EQ(replacement.result, ReplaceResult::not_opened) << name;
        EXPECT_EQ(replacement.error, EINVAL) << name;
    }
    EXPECT_EQ(scratch_names(), "");
}

}  // namespace
