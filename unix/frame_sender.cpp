// Sending a frame: what the signal handlers noted acted on, then what the terminal lacks of the
// screen, with its hand-back published before and after it goes.
#include "unix/frame_sender.h"

#include <algorithm>

#include "unix/event_handlers.h"
#include "unix/terminal_output.h"
#include "unix/terminal_owner.h"

// One frame, in pieces that end between sequences. While it is on its way the terminal shows some of the last frame and
// some of this one: the hand-back meanwhile keeps every row either shows; then the one for this.
void send_frame(TerminalHost* host, ConsoleScreen* screen) {
    for (;;) {
        act_on_notices(host);
        host->out.length = 0;
        terminal_view_render(&host->view, screen, &host->out);
        int drawn = console_last_row_showing(screen);
        host->shown_last_row = std::max(host->shown_last_row, drawn);
        publish_hand_back(host, host->shown_last_row);
        bool whole = write_to_terminal(host, host->out.bytes, host->out.length);
        host->out.length = 0;
        if (whole) {
            host->shown_last_row = drawn;
            publish_hand_back(host, drawn);
            // A notice the write let in (a continue, a stop asked for) is acted on now, before
            // any wait: its signal has been taken, and would wake no wait.
            if (!signals_noticed()) {
                return;
            }
            continue;
        }
        take_the_terminal_again(host);
    }
}
