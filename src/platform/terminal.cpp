/*
 * Puts standard input into raw mode for a RawKeyboard's lifetime and reads one key at a time with
 * a timeout, with a Windows console version and a termios version. The constructor saves the
 * settings and changes them only when standard input is a terminal; active_ records success, and
 * both the destructor and key() go by it. An inactive keyboard still waits the full timeout in
 * key(), so a caller's timing loop keeps its pace without a terminal.
 */
#include "platform/terminal.h"

#include <chrono>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

bool standardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

RawKeyboard::RawKeyboard() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!standardInputIsTerminal() || !GetConsoleMode(input, &mode)) return;
    savedMode_ = mode;
    // Line input, echo and processed input (which handles Ctrl-C) are turned off.
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
    active_ = true;
}

RawKeyboard::~RawKeyboard() {
    if (active_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(savedMode_));
}

std::optional<unsigned char> RawKeyboard::key(int timeoutMs) {
    if (!active_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return std::nullopt;
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The wait is worked out again on each pass, since dropped events use up time; a deadline
        // already past waits 0.
        if (WaitForSingleObject(input, static_cast<DWORD>(left.count() > 0 ? left.count() : 0)) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputA(input, &record, 1, &read) || read == 0) return std::nullopt;
        // Only a key going down that makes a character; other events are dropped.
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown && record.Event.KeyEvent.uChar.AsciiChar != 0) {
            return static_cast<unsigned char>(record.Event.KeyEvent.uChar.AsciiChar);
        }
    }
}

#else

// The settings are kept as bytes in saved_, which must be large enough to hold them.
static_assert(sizeof(termios) <= 128, "the saved settings hold a termios");

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

RawKeyboard::RawKeyboard() {
    termios settings{};
    if (!standardInputIsTerminal() || tcgetattr(STDIN_FILENO, &settings) != 0) return;
    std::memcpy(saved_, &settings, sizeof settings);
    // With ISIG off Ctrl-C arrives as a byte. IXON off lets Ctrl-S and Ctrl-Q through, and with
    // ICRNL and INLCR off CR and LF come as typed.
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    // A read returns as soon as one byte is there; key() reads only after poll reports one.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // active_ is set only when the change took, so the destructor restores only what was changed.
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
}

RawKeyboard::~RawKeyboard() {
    if (!active_) return;
    termios settings{};
    std::memcpy(&settings, saved_, sizeof settings);
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

std::optional<unsigned char> RawKeyboard::key(int timeoutMs) {
    if (!active_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return std::nullopt;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A timeout, an error or an interruption all give nullopt.
    if (poll(&input, 1, timeoutMs) != 1) return std::nullopt;
    unsigned char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) return std::nullopt;
    return c;
}

#endif

}  // namespace platform
