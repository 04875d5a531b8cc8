// Why a faulty line is faulty, in words a newcomer understands: the error
// letter's meaning, the word it is about and, where a rule of this dialect
// explains the slip, that rule ("undefined symbol FFH (a hex number starts
// with a digit: 0FFH)"). One table of rules, read by the companion's
// diagnostics and, through them, by the page. The listing itself keeps its
// letters only.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace as85lst {

// The message for a line of source text that drew letter; undefined holds
// the names that the listing's symbol table shows as never defined.
std::string explanation(char letter, std::string_view statement, const std::set<std::string>& undefined);

// A source with statements written for an Intel-style assembler (ORG, EQU,
// DB, DW, DS, END, or B/D/H/PSW for a register pair) on several lines gets
// one note pointing to the converter: "this source looks written for an
// Intel-style assembler (...)". first is set to the index of the first such
// statement. Empty for a source of this dialect.
std::string intelStyleNote(const std::vector<std::string_view>& statements, std::size_t& first);

}  // namespace as85lst
