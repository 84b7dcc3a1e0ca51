// Formats the parameterised control sequences into the output buffer.
#include "unix/escape_sequences.h"

namespace {

// Starting from 1 gives zero its one digit; 145 goes to 14, then 1, and counts 3. Numbers are
// expected not to be negative.
int digit_count(int number) {
    int digits = 1;
    for (; number >= 10; number /= 10) {
        ++digits;
    }
    return digits;
}

void append_number(OutputBuffer* out, int number) {
    char digits[12];
    int length = digit_count(number);
    // The remainders come out last digit first, so the array is filled from its end; it needs no
    // closing null, as the length goes along.
    for (int index = length - 1; index >= 0; --index) {
        digits[index] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    output_append(out, digits, length);
}

// CSI, then the parameter unless it is the default 1, then the final byte.
void append_single(OutputBuffer* out, int parameter, char final_byte) {
    output_append_text(out, "\x1b[");
    if (parameter != 1) {
        append_number(out, parameter);
    }
    output_append(out, &final_byte, 1);
}

}  // namespace

void append_cursor_position(OutputBuffer* out, int row, int column) {
    output_append_text(out, "\x1b[");
    // A parameter left out means 1 to the terminal. Row 5, column 1 gives ESC[5H; row 1, column 40
    // gives ESC[;40H, where the semicolon marks the number as the column.
    if (row != 1) {
        append_number(out, row);
    }
    if (column != 1) {
        output_append_text(out, ";");
        append_number(out, column);
    }
    output_append_text(out, "H");
}

void append_cursor_column(OutputBuffer* out, int column) {
    append_single(out, column, 'G');
}

void append_cursor_forward(OutputBuffer* out, int count) {
    append_single(out, count, 'C');
}

void append_cursor_backward(OutputBuffer* out, int count) {
    append_single(out, count, 'D');
}

void append_select_graphic_rendition(OutputBuffer* out, const int* parameters, int count) {
    output_append_text(out, "\x1b[");
    // No parameter is left out here, as the default is 0, not 1. With a count of 0 the result is
    // ESC[m, which resets all attributes.
    for (int index = 0; index < count; ++index) {
        if (index > 0) {
            output_append_text(out, ";");
        }
        append_number(out, parameters[index]);
    }
    output_append_text(out, "m");
}

// Must keep step with append_cursor_position: 3 for ESC, the bracket and the H, so row 12, column
// 40 takes 3 + 2 + 1 + 2 = 8 bytes.
int cursor_position_length(int row, int column) {
    return 3 + (row != 1 ? digit_count(row) : 0) + (column != 1 ? 1 + digit_count(column) : 0);
}

int cursor_column_length(int column) {
    return 3 + (column != 1 ? digit_count(column) : 0);
}

// Holds for steps forward and backward alike, which differ only in the final byte.
int cursor_step_length(int count) {
    return 3 + (count != 1 ? digit_count(count) : 0);
}
