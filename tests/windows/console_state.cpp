// Prints what a caller's console is left with, on one line: input and output modes, output code
// page, cursor size and visibility, attribute; and appends the line to the file its argument
// names. Run before and after the program, in one console.
#include <cstdio>

#include <windows.h>

int main(int argument_count, char** arguments) {
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleMode(input, &input_mode) || !GetConsoleMode(output, &output_mode) ||
        !GetConsoleCursorInfo(output, &cursor) || !GetConsoleScreenBufferInfo(output, &info)) {
        std::printf("no console\n");
        return 1;
    }
    char line[160];
    std::snprintf(line, sizeof line, "console input %lx output %lx page %u cursor %lu %d attribute %x\n",
                  static_cast<unsigned long>(input_mode), static_cast<unsigned long>(output_mode), GetConsoleOutputCP(),
                  static_cast<unsigned long>(cursor.dwSize), cursor.bVisible ? 1 : 0, info.wAttributes);
    std::fputs(line, stdout);
    std::FILE* record = argument_count > 1 ? std::fopen(arguments[1], "a") : nullptr;
    bool kept = record != nullptr && std::fputs(line, record) >= 0;
    return record != nullptr && std::fclose(record) == 0 && kept ? 0 : 1;
}
