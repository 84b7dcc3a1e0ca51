// Runs the program on this process's own console, as a user's shell would, and acts on it as
// Windows and a user would: sets the console's size, types key records, waits for a screen,
// delivers a control event as Windows delivers it (a thread at kernelbase's CtrlRoutine in the
// program), or crashes it (a thread of it that runs at address 0). At the end it writes, to the
// report file, the console as the caller had it before and as it is after, and the program's exit
// code. Usage: console_launcher REPORT PROGRAM STEP...; the steps, in order:
//   size:COLUMNSxROWS   the buffer that size, its window the whole of it
//   start               the program, on this console
//   start-detached:FILE the program with no console at all, its standard error into FILE
//   wait:ROW:TEXT       until the window's row (1-based) begins with TEXT
//   keys:TEXT           each character typed as a key record (\r is Enter)
//   event:N             the control event N (1 Ctrl-Break, 2 close, 5 logoff, 6 shutdown)
//   crash               an access violation on a thread of the program's
//   end                 waits for the program to end
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

HANDLE input;
HANDLE output;
PROCESS_INFORMATION program{};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "console_launcher: %s (error %lu)\n", what, GetLastError());
    std::exit(2);
}

// The console as a user's next command would find it, on one line.
std::string console_state() {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleMode(input, &input_mode);
    GetConsoleMode(output, &output_mode);
    GetConsoleCursorInfo(output, &cursor);
    GetConsoleScreenBufferInfo(output, &info);
    char line[256];
    std::snprintf(line, sizeof line, "input %lx output %lx page %u cursor-size %lu visible %d attribute %x",
                  static_cast<unsigned long>(input_mode), static_cast<unsigned long>(output_mode), GetConsoleOutputCP(),
                  static_cast<unsigned long>(cursor.dwSize), cursor.bVisible ? 1 : 0, info.wAttributes);
    return line;
}

std::string row_text(int row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    wchar_t cells[512] = {};
    DWORD read = 0;
    COORD at{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + row - 1)};
    ReadConsoleOutputCharacterW(output, cells, static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1), at, &read);
    std::string text;
    for (DWORD index = 0; index < read; ++index) {
        text += cells[index] < 0x80 ? static_cast<char>(cells[index]) : '?';
    }
    return text;
}

void type(const std::string& text) {
    for (char character : text) {
        WORD virtual_key = character == '\r' ? VK_RETURN : static_cast<WORD>(VkKeyScanW(static_cast<wchar_t>(character)) & 0xFF);
        INPUT_RECORD records[2]{};
        for (int index = 0; index < 2; ++index) {
            records[index].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& key = records[index].Event.KeyEvent;
            key.bKeyDown = index == 0 ? TRUE : FALSE;
            key.wRepeatCount = 1;
            key.wVirtualKeyCode = virtual_key;
            key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
            key.uChar.UnicodeChar = static_cast<wchar_t>(character);
        }
        DWORD written = 0;
        if (!WriteConsoleInputW(input, records, 2, &written)) {
            fail("WriteConsoleInputW");
        }
    }
}

// A thread in the program at start, with argument, as Windows starts one for a control event.
void thread_in_program(LPTHREAD_START_ROUTINE start, void* argument) {
    HANDLE thread = CreateRemoteThread(program.hProcess, nullptr, 0, start, argument, 0, nullptr);
    if (thread == nullptr) {
        fail("CreateRemoteThread");
    }
    CloseHandle(thread);
}

}  // namespace

int main(int argument_count, char** arguments) {
    if (argument_count < 3) {
        std::fprintf(stderr, "usage: console_launcher REPORT PROGRAM STEP...\n");
        return 2;
    }
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        fail("no console");
    }
    std::string before;
    DWORD exit_code = STILL_ACTIVE;
    for (int index = 3; index < argument_count; ++index) {
        std::string step = arguments[index];
        if (step.rfind("size:", 0) == 0) {
            SHORT columns = static_cast<SHORT>(std::atoi(step.c_str() + 5));
            SHORT rows = static_cast<SHORT>(std::atoi(std::strchr(step.c_str(), 'x') + 1));
            SMALL_RECT small{0, 0, 0, 0};
            SetConsoleWindowInfo(output, TRUE, &small);
            SetConsoleScreenBufferSize(output, COORD{columns, rows});
            SMALL_RECT whole{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
            SetConsoleWindowInfo(output, TRUE, &whole);
        } else if (step == "start") {
            FlushConsoleInputBuffer(input);  // nothing typed before the program's first key
            before = console_state();
            std::wstring command = L"\"";
            for (const char* at = arguments[2]; *at != '\0'; ++at) {
                command += static_cast<wchar_t>(*at);
            }
            command += L"\"";
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &program)) {
                fail("CreateProcessW");
            }
        } else if (step.rfind("start-detached:", 0) == 0) {
            before = console_state();
            std::wstring command = L"\"";
            for (const char* at = arguments[2]; *at != '\0'; ++at) {
                command += static_cast<wchar_t>(*at);
            }
            command += L"\"";
            std::wstring errors;
            for (const char* at = step.c_str() + 15; *at != '\0'; ++at) {
                errors += static_cast<wchar_t>(*at);
            }
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            HANDLE error_file = CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdError = error_file;
            startup.hStdOutput = error_file;
            if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                                &startup, &program)) {
                fail("CreateProcessW");
            }
            CloseHandle(error_file);
        } else if (step.rfind("wait:", 0) == 0) {
            int row = std::atoi(step.c_str() + 5);
            std::string text = std::strchr(step.c_str() + 5, ':') + 1;
            int waited = 0;
            while (row_text(row).rfind(text, 0) != 0) {
                if (++waited > 2000) {
                    std::fprintf(stderr, "console_launcher: row %d never began \"%s\": \"%s\"\n", row, text.c_str(),
                                 row_text(row).c_str());
                    TerminateProcess(program.hProcess, 99);
                    return 2;
                }
                Sleep(10);
            }
        } else if (step.rfind("keys:", 0) == 0) {
            std::string text;
            for (const char* at = step.c_str() + 5; *at != '\0'; ++at) {
                if (at[0] == '\\' && at[1] == 'r') {
                    text += '\r';
                    ++at;
                } else {
                    text += *at;
                }
            }
            type(text);
        } else if (step.rfind("event:", 0) == 0) {
            // Through void*: a procedure's address as the thread's start, which it is.
            auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
            if (routine == nullptr) {
                fail("no CtrlRoutine in kernelbase");
            }
            thread_in_program(routine, reinterpret_cast<void*>(static_cast<intptr_t>(std::atoi(step.c_str() + 6))));
        } else if (step == "crash") {
            thread_in_program(nullptr, nullptr);
        } else if (step == "end") {
            if (WaitForSingleObject(program.hProcess, 30000) != WAIT_OBJECT_0) {
                TerminateProcess(program.hProcess, 99);
                fail("the program did not end");
            }
            GetExitCodeProcess(program.hProcess, &exit_code);
        }
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    std::FILE* report = std::fopen(arguments[1], "w");
    if (report == nullptr) {
        fail("no report");
    }
    std::fprintf(report, "exit %lx\nbefore %s\nafter %s\ncursor %d %d\nbuffer %d %d\nwindow %d %d\n",
                 static_cast<unsigned long>(exit_code), before.c_str(), console_state().c_str(), info.dwCursorPosition.X,
                 info.dwCursorPosition.Y, info.dwSize.X, info.dwSize.Y, info.srWindow.Top, info.srWindow.Bottom);
    for (int row = 1; row <= info.dwSize.Y && row <= 60; ++row) {
        std::fprintf(report, "row %d %s\n", row, row_text(row).c_str());
    }
    return std::fclose(report) == 0 ? 0 : 1;
}
