// Waiting for each of the form's screens where its tables place it: the menu's prompt, a
// question's prompt and answer, the checklist's heading and a capability's mark.
#pragma once

#include <cstring>
#include <string>

#include "form/capability_checklist.h"
#include "form/title_menu.h"
#include "tests/e2e/pty_session.h"
#include "tests/worked_example.h"

// The column the cursor waits in after the menu's prompt.
inline int menu_prompt_end() {
    return menu_prompt.column + static_cast<int>(std::strlen(menu_prompt.text));
}

// The menu's prompt where it stands.
inline bool menu_prompt_shown(const EmulatedTerminal* terminal) {
    return emulated_row_text(terminal, menu_prompt.row, menu_prompt.column, menu_prompt_end() - 1) == menu_prompt.text;
}

// The menu drawn whole: its prompt, and the cursor after it.
inline testing::AssertionResult wait_for_menu(PtySession* session) {
    testing::AssertionResult shown = pty_session_wait_for_text(session, menu_prompt.column, menu_prompt.row, menu_prompt.text);
    return shown ? pty_session_wait_for_cursor(session, menu_prompt_end(), menu_prompt.row) : shown;
}

inline testing::AssertionResult wait_for_question(PtySession* session, int question) {
    return pty_session_wait_for_text(session, 1, question_table[question].prompt_row, question_table[question].prompt);
}

// What the bar of a question shows from its first cell.
inline testing::AssertionResult wait_for_answer(PtySession* session, int question, const std::string& shown) {
    return pty_session_wait_for_text(session, 1, field_row(question), shown);
}

inline testing::AssertionResult wait_for_checklist(PtySession* session) {
    return pty_session_wait_for_text(session, 1, 1, checklist_heading);
}

// The row of the capability with that letter.
inline int capability_row_of(char letter) {
    for (const Capability& capability : capability_table) {
        if (capability.letter == letter) {
            return capability.row;
        }
    }
    return -1;
}

// The capability with that letter ticked: its box shows the mark.
inline testing::AssertionResult wait_for_mark(PtySession* session, char letter) {
    return pty_session_wait_for_text(session, label_column, capability_row_of(letter), "[X]");
}
