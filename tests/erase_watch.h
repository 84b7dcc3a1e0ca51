// Follows the colours a byte stream puts in force and finds any sequence that fills cells while a
// background other than the terminal's default is in force: terminals differ in what such a fill
// shows, so a renderer must never rely on one.
#pragma once

#include <string>

struct EraseWatch {
    bool background_coloured;  // a background colour may be in force
    bool reverse;              // reverse video: the foreground colour shows as the background
    std::string pending;  // an unfinished control sequence from the last feed
};

// A watch over a terminal in an unknown state: any colour may be in force.
void erase_watch_start(EraseWatch* watch);

// Reads bytes; gives an empty text, or the first fill sent under a coloured background.
std::string erase_watch_feed(EraseWatch* watch, const char* bytes, size_t length);
