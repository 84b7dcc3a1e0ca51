// The colour-erase watch: SGR state and the fill sequences of ECMA-48 and the DEC private set.
#include "tests/erase_watch.h"

#include <cstdlib>
#include <cstring>

namespace {

// Final bytes that fill cells without intermediates: ICH @, ED J, EL K, IL L, DL M, DCH P, SU S,
// SD T, ECH X, REP b (ECMA-48 8.3.64, 39, 41, 67, 32, 26, 147, 113, 38, 103).
constexpr char plain_fills[] = "@JKLMPSTXb";
// With the intermediate '$': DECFRA x and DECERA z.
constexpr char dollar_fills[] = "xz";

// Applies the parameters from left to right, so in 0;44 the reset comes first and the background
// stays coloured.
void apply_rendition(EraseWatch* watch, const std::string& parameters) {
    bool background = watch->background_coloured;
    size_t start = 0;
    for (;;) {
        size_t end = parameters.find_first_of(";:", start);
        std::string parameter = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty parameter means 0, so a bare ESC[m is a full reset.
        int value = parameter.empty() ? 0 : std::atoi(parameter.c_str());
        if (value == 0) {
            background = false;
            watch->reverse = false;
        } else if (value == 49) {
            background = false;
        } else if ((value >= 40 && value <= 48) || (value >= 100 && value <= 107)) {
            background = true;  // 48 takes sub-parameters, which no rule below mistakes for its own
            // What follows 48 is its colour argument, not more codes: the 0 in 48;5;0 would
            // otherwise be read as a reset.
            if (value == 48) {
                break;
            }
        } else if (value == 7) {
            watch->reverse = true;
        } else if (value == 27) {
            watch->reverse = false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    watch->background_coloured = background;
}

bool coloured(const EraseWatch* watch) {
    return watch->background_coloured || watch->reverse;
}

}  // namespace

void erase_watch_start(EraseWatch* watch) {
    // Counts as coloured until a 0 or 49 arrives, so a fill sent before any reset is reported.
    watch->background_coloured = true;
    watch->reverse = false;
    watch->pending.clear();
}

std::string erase_watch_feed(EraseWatch* watch, const char* bytes, size_t length) {
    // A sequence cut between two feeds is read again from its ESC: "ESC[4" and then "4m" act as
    // one ESC[44m.
    std::string stream = watch->pending + std::string(bytes, length);
    watch->pending.clear();
    for (size_t index = 0; index < stream.size(); ++index) {
        if (stream[index] != '\x1b') {
            continue;
        }
        // A lone ESC at the end may yet be followed by '[', so it is held too.
        if (index + 1 == stream.size()) {
            watch->pending = stream.substr(index);
            break;
        }
        if (stream[index + 1] != '[') {
            continue;
        }
        size_t position = index + 2;
        std::string parameters;
        std::string intermediates;
        // A control sequence has a fixed order: parameter bytes, then intermediates, then one
        // final byte.
        for (; position < stream.size() && stream[position] >= 0x30 && stream[position] <= 0x3F; ++position) {
            parameters += stream[position];
        }
        for (; position < stream.size() && stream[position] >= 0x20 && stream[position] <= 0x2F; ++position) {
            intermediates += stream[position];
        }
        // The bytes ran out before a final byte, so everything from the ESC waits for the next
        // feed.
        if (position == stream.size()) {
            watch->pending = stream.substr(index);
            break;
        }
        char final_byte = stream[position];
        std::string sequence = stream.substr(index, position - index + 1);
        // The loop's own step then moves past the final byte. The sequence is copied out first,
        // since it starts at the old index.
        index = position;
        // A first byte of '<', '=', '>' or '?' marks a private sequence: ESC[>4;1m ends in 'm' but
        // sets no colours. Fills are not exempted this way, so ESC[?2J still counts as one.
        bool private_parameters = !parameters.empty() && parameters[0] >= 0x3C;
        if (final_byte == 'm' && intermediates.empty() && !private_parameters) {
            apply_rendition(watch, parameters);
            continue;
        }
        bool fill = (intermediates.empty() && std::strchr(plain_fills, final_byte) != nullptr) ||
                    (intermediates == "$" && std::strchr(dollar_fills, final_byte) != nullptr);
        if (fill && coloured(watch)) {
            // The first find ends the reading; later bytes of this feed are not followed, their
            // colours included.
            return "ESC" + sequence.substr(1) + " under a coloured background";
        }
    }
    return "";
}
