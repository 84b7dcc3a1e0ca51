// Draws the program's three screens, as the terminal of the tests shows them, into SVG pictures.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"
#include "tests/worked_example.h"

namespace {

// In SVG units, 80 columns by 25 rows make a picture of 720 by 450.
constexpr int cell_width = 9;
constexpr int cell_height = 18;
// SVG places text by its baseline, so this is added to the top of a row: row 1 writes at 14, row 2
// at 32.
constexpr int baseline = 14;

// The PC's own palette, in PC colour order.
constexpr const char* palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Makes text fit to stand between tags. Quotes pass unchanged, which is enough there but not
// inside an attribute.
std::string escaped(const std::string& text) {
    std::string out;
    for (char character : text) {
        switch (character) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += character;
        }
    }
    return out;
}

// SVG paints later elements over earlier ones, so each row gets its backgrounds first, then its
// characters, and the cursor comes last of all. Rows and columns count from 1, as the terminal's
// cells do, and are shifted to 0 for the coordinates.
std::string picture_of(const EmulatedTerminal* terminal, const char* title) {
    std::string svg;
    char line[512];
    std::snprintf(line, sizeof line,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" role=\"img\" aria-label=\"%s\">\n",
                  80 * cell_width, 25 * cell_height, 80 * cell_width, 25 * cell_height, title);
    svg += line;
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
    svg += "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\" "
           "xml:space=\"preserve\">\n";
    for (int row = 1; row <= 25; ++row) {
        int y = (row - 1) * cell_height;
        for (int column = 1; column <= 80;) {
            int background = emulated_cell(terminal, column, row).background;
            int end = column;
            // Neighbouring cells of one background become a single rectangle, with end one past
            // the run: columns 5 to 14 give end 15, x 36 and width 90. The limit is tested first,
            // so no cell beyond column 80 is asked for.
            while (end <= 80 && emulated_cell(terminal, end, row).background == background) {
                ++end;
            }
            // Black is already there from the full-size rectangle, and a negative colour has no
            // palette entry.
            if (background > 0) {
                std::snprintf(line, sizeof line, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                              (column - 1) * cell_width, y, (end - column) * cell_width, cell_height,
                              palette[background]);
                svg += line;
            }
            column = end;
        }
        for (int column = 1; column <= 80; ++column) {
            EmulatedCell cell = emulated_cell(terminal, column, row);
            if (cell.text == " ") {
                continue;
            }
            // A negative foreground means no colour of its own and is drawn in entry 7, the light
            // grey.
            int foreground = cell.foreground < 0 ? 7 : cell.foreground;
            // One element for each character pins it to its column, whatever width the viewer's
            // font has.
            std::snprintf(line, sizeof line, "<text x=\"%d\" y=\"%d\" fill=\"%s\">", (column - 1) * cell_width,
                          y + baseline, palette[foreground]);
            svg += line + escaped(cell.text) + "</text>\n";
        }
    }
    if (terminal->cursor_visible) {
        // A bar 2 high, starting 3 above the foot of the row: on row 25 it covers 447 to 449 of
        // the 450.
        std::snprintf(line, sizeof line, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"2\" fill=\"#aaaaaa\"/>\n",
                      (emulated_cursor_column(terminal) - 1) * cell_width,
                      emulated_cursor_row(terminal) * cell_height - 3, cell_width);
        svg += line;
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

bool save(const std::string& path, const std::string& content) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Buffered bytes may fail only when the file is closed, so fclose has a say in the result. It
    // stands first so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    PtySession session;
    pty_session_start(&session, make_temporary_directory());
    bool shown = wait_for_menu(&session);
    pty_session_settle(&session);
    // Each picture is taken after its wait and the settling. Once one step fails, saved stays
    // false and no later picture is written, yet the run goes on to close the session.
    bool saved = shown && save(folder + "/menu.svg", picture_of(&session.terminal, "The title menu"));
    int last = question_count - 1;
    pty_session_send(&session, "1" + worked_example_keys_before(last) + worked_example_typed_at(last));  // all but the last Enter
    // The wait is for what the bar shows, which can differ from the keys: 6125550142 appears as
    // 1-612-555-0142.
    shown = wait_for_answer(&session, last, worked_example_shown_at(last));
    pty_session_settle(&session);
    saved = saved && shown && save(folder + "/questions.svg", picture_of(&session.terminal, "The questions answered"));
    // The Enter held back above completes the last answer; then a to d tick the worked example's
    // four, and i a fifth. The mark waited for is that of the last key sent.
    pty_session_send(&session, "\rabcdi");
    shown = wait_for_mark(&session, 'I');
    pty_session_settle(&session);
    saved = saved && shown &&
            save(folder + "/checklist.svg", picture_of(&session.terminal, "The checklist with five capabilities on"));
    pty_session_close(&session);
    if (!saved) {
        std::fprintf(stderr, "the screens could not be drawn into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
