// The file-name rule over names as the text field stores them.
#include <gtest/gtest.h>

#include <cstring>

#include "form/questionnaire.h"

namespace {

TEST(FileName, SecondWordOrTheWholeNameCutToEight) {
    const struct {
        const char* full_name;  // as stored: blanks are underscores
        const char* file_name;
    } cases[] = {
        {"John_Smith", "Smith.app"},
        {"Mary_Elizabeth_Jones", "Elizabet.app"},
        {"Dr._John_Smith", "John.app"},
        {"Anna", "Anna.app"},
        {"Christopher", "Christop.app"},
        {"Jonathan", "Jonathan.app"},
        {"_Anna", "_Anna.app"},
        {"John_", "John_.app"},
        {"John__Smith", "Smith.app"},
        {"JOHN_SMITH", "SMITH.app"},
        {"", ".app"},
        {"___", "___.app"},
        {"__John__Smith__", "Smith.app"},
        {"A_Bartholomew_C", "Bartholo.app"},
        {"x_\x82t\xe9", "\x82t\xe9.app"},
        {"Christopher_Columbus_Wonderland_Xy", "Columbus.app"},
        {"Jean-Luc_Picard", "Picard.app"},  // only blanks part words: a dash is the word's own
        {"Mary_Smith-Jones", "Smith-Jo.app"},
    };
    for (const auto& test : cases) {
        ApplicationRecord record{};
        std::strcpy(record.full_name, test.full_name);
        std::memset(record.file_name, '#', sizeof record.file_name);
        make_file_name(&record);
        EXPECT_STREQ(record.file_name, test.file_name) << test.full_name;
        EXPECT_STREQ(record.full_name, test.full_name);
    }
}

}  // namespace
