// The record of one application: the answers, the capability flags and the file name.
#pragma once

#include "fields/phone_field.h"
#include "form/capability_table.h"

// Capacities in characters; each field has room for its terminator too.
constexpr int full_name_capacity = 35;
constexpr int bbs_name_capacity = 35;
constexpr int software_capacity = 25;
constexpr int top_speed_capacity = 5;
constexpr int phone_capacity = phone_field_capacity;  // the phone editor's own
constexpr int city_capacity = 25;
constexpr int state_capacity = 2;
constexpr int reason_capacity = 75;
constexpr int file_name_capacity = 12;

struct ApplicationRecord {
    char full_name[full_name_capacity + 1];
    char bbs_name[bbs_name_capacity + 1];
    char software[software_capacity + 1];
    char top_speed[top_speed_capacity + 1];
    char phone[phone_capacity + 1];
    char city[city_capacity + 1];
    char state[state_capacity + 1];
    char reason[reason_capacity + 1];
    char file_name[file_name_capacity + 1];
    bool capabilities[capability_count];  // by capability table row, in letter order
};
