// The one reader of board files, TOML text that describes a board (the
// format is in doc/boards.md); the built-in boards are such texts.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_description.h"

namespace boards {

// what() is the whole message: the file's name, the line, what is wrong.
class BoardFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

BoardSpec readBoardFile(std::string_view text, const std::string& name);

// The built-in boards: sdk85, minimax85, lab.
std::vector<std::string> builtinBoardNames();
// The text of a built-in board, or empty for another name.
std::string_view builtinBoardText(std::string_view name);
// The ROM a built-in board has when none is given, from 0000H: our own
// monitor for sdk85; empty for the others.
std::span<const sim::Byte> builtinBoardRom(std::string_view name);
// A built-in board whose own ROM this build lacks: sdk85 in a cross build
// configured without a native as85 to assemble our monitor.
bool builtinBoardRomMissing(std::string_view name);

}  // namespace boards
