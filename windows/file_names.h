// What Windows takes as a file's name in the current directory.
#pragma once

// False for a name that Windows forbids: empty, a device's (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// with any extension), one with a control character or any of < > : " / \ | ? *, or one that
// ends in a dot or a blank.
bool windows_name_allowed(const wchar_t* name);
