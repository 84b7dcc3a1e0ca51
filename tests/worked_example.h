// The first worked example: the keys that answer the eight questions, and the file it gives with
// v.32, v.32bis, v.42 and v.42bis ticked (checklist keys "abcd").
#pragma once

constexpr char worked_example_answers[] =
    "John Smith\rThe Night Owl\rHomebrew\r14400\r6125550142\rSaint Paul\rMN\rMore mail\r";

// The reason's keys, the last of the answers.
constexpr char worked_example_reason[] = "More mail\r";

constexpr char worked_example_file[] =
    "Name      : John_Smith\n"
    "BBS       : The_Night_Owl\n"
    "Software  : Homebrew\n"
    "BBS Number: 1-612-555-0142\n"
    "Location  : Saint_Paul, MN\n"
    "Reason    : More_mail\n"
    "Flags     : V32, V32B, V42, V42B,\n"
    ",999,The_Night_Owl,Saint_Paul_MN,John_Smith,1-612-555-0142,9600,V32,V32B,V42,V42B,";
