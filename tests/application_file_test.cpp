// The application file: its bytes, the speed cap, the name on standard output, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "form/application_file.h"
#include "tests/e2e/pty_session.h"
#include "tests/scripted_console.h"

namespace {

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
        scripted_console_start(&console, &script);
    }
    void TearDown() override {
        close(output[0]);
        close(output[1]);
    }

    int write_file(ApplicationRecord* record) {
        int status = write_application_file(&console, record, output[1]);
        close(output[1]);
        output[1] = -1;
        char buffer[512];
        ssize_t length = read(output[0], buffer, sizeof buffer);
        standard_output.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
        return status;
    }

    std::string directory;
    int output[2] = {-1, -1};
    std::string standard_output;
    KeyScript script;
    Console console;
};

TEST_F(ApplicationFile, WorkedExampleWithoutZyxEndsWithAComma) {
    ApplicationRecord record = example_record("14400", {V32, V32B, V42, V42B});
    console_set_attribute(&console, 0x0E);
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(read_whole_file("Smith.app"),
              std::string(summary_lines) + "Flags     : V32, V32B, V42, V42B,\n" + node_list_start +
                  "9600,V32,V32B,V42,V42B,");
    EXPECT_EQ(standard_output, "Smith.app\n");
    EXPECT_STREQ(record.top_speed, "9600");
    EXPECT_EQ(console_cell(&console, 1, 1).attribute, 0x0E);  // cleared in what the checklist left
    EXPECT_EQ(script.releases, 1);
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
    {
        std::ofstream old("Smith.app", std::ios::binary);
        old << std::string(5000, 'o');
    }
    ApplicationRecord record = example_record("2400", {});
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(read_whole_file("Smith.app"), std::string(summary_lines) + "Flags     :\n" + node_list_start + "2400,");
}

TEST_F(ApplicationFile, FailuresPrintTheirLineBelowTheNameAndGiveStatusOne) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"Smith.app", "Smith.app\nError opening file.\n"},  // a directory of that name
        {"Full.app", "Full.app\nError writing file.\n"},    // a link to a full device
        {"a/b.app", "a/b.app\nError opening file.\n"},      // only ever in the current directory
    };
    ASSERT_EQ(mkdir("Smith.app", 0755), 0);
    ASSERT_EQ(symlink("/dev/full", "Full.app"), 0);
    ASSERT_EQ(mkdir("a", 0755), 0);
    for (const auto& test : cases) {
        ASSERT_EQ(pipe(output), 0);
        ApplicationRecord record = example_record("2400", {});
        std::strcpy(record.file_name, test.name);
        EXPECT_EQ(write_file(&record), 1) << test.name;
        EXPECT_EQ(standard_output, test.message);
        close(output[0]);
    }
    struct stat status {};
    EXPECT_NE(stat("a/b.app", &status), 0);
    output[0] = -1;
}

TEST_F(ApplicationFile, NameBeyondAsciiIsShownAndCreatedInUtf8WhileTheContentKeepsItsCodes) {
    ApplicationRecord record = example_record("2400", {});
    std::strcpy(record.full_name, "Ren\x82_M\x81ller");
    std::strcpy(record.file_name, "M\x81ller.app");
    ASSERT_EQ(write_file(&record), 0);
    EXPECT_EQ(standard_output, "M\u00fcller.app\n");
    std::string content = read_whole_file("M\u00fcller.app");
    EXPECT_NE(content.find("Name      : Ren\x82_M\x81ller\n"), std::string::npos);
}

}  // namespace
