// The baseline of the latency figure: a program that puts its terminal in raw mode and only copies
// what it reads back out.
#include <termios.h>
#include <unistd.h>

int main() {
    termios modes{};
    tcgetattr(STDIN_FILENO, &modes);
    termios raw = modes;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char buffer[256];
    for (ssize_t length; (length = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
        if (buffer[0] == 'q') {
            break;
        }
        if (write(STDOUT_FILENO, buffer, static_cast<size_t>(length)) != length) {
            break;
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    return 0;
}
