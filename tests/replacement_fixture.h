// What the file layer's tests share: a fresh directory for each test, old files put in it, what a
// run left there, and a child run as another user.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "seam/host_seam.h"

constexpr char new_content[] = "the new application";
constexpr uid_t nobody = 65534;
constexpr uid_t someone = 54321;  // a user with no name, that only root can become
constexpr gid_t their_group = 54322;

class FileReplacement : public testing::Test {
protected:
    void SetUp() override;

    static void write_old(const char* name, const std::string& content, mode_t mode = 0644);
    static struct stat status_of(const char* name);
    // Everything in the directory removed, hidden files too.
    static void clear_directory();
    static Replacement replace(const FileCalls* calls = nullptr);

    // Runs body in a child as uid and gid, with group as its one supplementary group; gives the
    // child's exit code (or -1 when it did not exit).
    static int run_as(uid_t uid, gid_t gid, gid_t group, const std::function<int()>& body);
    // Replaces Smith.app as another user: 0 written, 1 not opened, 2 not written.
    static int replace_as(uid_t uid, gid_t gid, gid_t group);

    std::string directory;
};
