// The words the help and the documents use for a table's count, "nine capabilities" and the like.
#pragma once

#include <iterator>

inline constexpr const char* count_words[] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                              "seven", "eight", "nine", "ten",   "eleven", "twelve"};

// The word for count, or nullptr past the words: then the figure is written.
constexpr const char* count_word(int count) {
    return count >= 0 && count < static_cast<int>(std::size(count_words)) ? count_words[count] : nullptr;
}
