// The program's own description, read back from its .exe as Windows reads it: the version its
// properties show, and the manifest the loader takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

std::wstring program_path() {
    // Each char becomes one wide character, which gives the same path only as long as it is plain
    // ASCII.
    std::string path = ORVANE_APPGEN_BINARY;
    return std::wstring(path.begin(), path.end());
}

// Looks one string up in a version block already read. VerQueryValueW hands back a pointer into
// the block, not a copy, so the text is copied out before returning. A value that is missing or
// empty comes back as "(none)", which the comparisons then print.
std::string version_value(const std::vector<char>& block, const wchar_t* name) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // The check for zero also keeps length - 1 below from wrapping round.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) {
        return "(none)";
    }
    // The length counts the closing null: "orvane-appgen" is reported as 14, and 13 characters are
    // kept.
    std::wstring text(static_cast<const wchar_t*>(value), length - 1);
    return std::string(text.begin(), text.end());
}

TEST(WindowsProgramDescription, VersionResourceSaysWhatTheProgramIs) {
    DWORD size = GetFileVersionInfoSizeW(program_path().c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version resource in " << ORVANE_APPGEN_BINARY;
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program_path().c_str(), 0, size, block.data()));
    EXPECT_EQ(version_value(block, L"ProductName"), "orvane-appgen");
    EXPECT_EQ(version_value(block, L"ProductVersion"), ORVANE_VERSION);
    EXPECT_EQ(version_value(block, L"FileVersion"), ORVANE_VERSION);
    EXPECT_EQ(version_value(block, L"FileDescription"), "application form for joining the Orvane network of BBSes");
    EXPECT_EQ(version_value(block, L"OriginalFilename"), "orvane-appgen.exe");
}

TEST(WindowsProgramDescription, ManifestRunsAsItsCallerOnSevenToElevenWithLongPaths) {
    // Mapped as data, the program is neither run nor has its imports loaded; only its resources
    // are read.
    HMODULE image = LoadLibraryExW(program_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr) << "no manifest";
    HGLOBAL loaded = LoadResource(image, found);
    // A resource has no closing null, so its size bounds the copy, and the copy must come before
    // FreeLibrary unmaps the bytes.
    std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(image, found));
    FreeLibrary(image);
    const char* wanted[] = {
        "<requestedExecutionLevel level=\"asInvoker\"",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
        ">true</longPathAware>",
        "version=\"" ORVANE_VERSION ".0\"",
    };
    for (const char* phrase : wanted) {
        EXPECT_NE(manifest.find(phrase), std::string::npos) << phrase;
    }
}

}  // namespace
