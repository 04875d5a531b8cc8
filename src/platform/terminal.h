// An interactive terminal's keyboard, a key at a time: raw mode (no line
// editing, no echo, no signal keys, so that Ctrl-C reaches the simulated
// program too) for as long as a RawKeyboard lives, and a wait for a key
// with a timeout, which lets a caller sleep until its next deadline or a
// key, whichever comes first.
#pragma once

#include <optional>

namespace platform {

// Standard input is a terminal, not a file or a pipe.
bool standardInputIsTerminal();

class RawKeyboard {
public:
    // Raw mode on standard input when it is a terminal; nothing otherwise.
    RawKeyboard();
    ~RawKeyboard();
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;

    bool active() const { return active_; }
    // The next byte typed, waiting at most timeoutMs milliseconds for it;
    // nullopt when none came (or the keyboard is not active).
    std::optional<unsigned char> key(int timeoutMs);

private:
    bool active_ = false;
#ifdef _WIN32
    unsigned long savedMode_ = 0;
#else
    unsigned char saved_[128] = {};  // the terminal's settings (a termios), as they were
#endif
};

}  // namespace platform
