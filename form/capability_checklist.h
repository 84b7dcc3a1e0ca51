// The capability checklist: a check box for each capability, toggled by its letter, ended by
// checklist_save_key.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "form/application_record.h"
#include "form/form_layout.h"

// The key that ends the checklist and saves, in either case, as its last line says.
constexpr char checklist_save_key = 'Q';

// The heading on row 1, each label from label_column on its capability's row with its mark in
// mark_column (the blank inside "[ ]"), and the quit line on capability_quit_row.
constexpr char checklist_heading[] = "Choose your BBS's options:";
constexpr char checklist_quit_line[] = "    Q. Quit and save options";
constexpr std::int16_t label_column = 5;
constexpr std::int16_t mark_column = 6;
static_assert(checklist_quit_line[4] == checklist_save_key, "the quit line names the save key under the letters");
static_assert(capability_quit_row <= form_rows, "checklist: the quit line must stand within form_rows");

void run_capability_checklist(Console* console, ApplicationRecord* record);
