// The one reading of a command line for every program of the set. Each
// program gives a table of its options; the scanner hands each option's
// value to its handler and returns the operands:
//   - a word that does not start with '-', and '-' alone, is an operand;
//   - "--" ends the options: every word after it is an operand;
//   - an option that takes a value has it in the next word, or after '='
//     in its long form (--fill=00); one that takes none refuses a value;
//   - -h, --help and --version are every program's, and are answered
//     before anything else is read (helpOrVersion).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A mistake on the command line; what() says which, without the program's name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Option {
    std::vector<std::string_view> names;  // "-o", "--output": literals
    bool takesValue = false;
    std::function<void(const std::string& value)> handle;  // value empty for a flag
};

enum class Request { None, Help, Version };

// -h or --help, or --version, among the words before "--".
Request helpOrVersion(const std::vector<std::string>& args);

// The operands in order. unknownSuffix ends the message for an option that
// is not in the table (" for diag"). Throws UsageError:
// "unknown option 'ARG'", "NAME needs a value", "NAME takes no value".
std::vector<std::string> scanCommandLine(const std::vector<std::string>& args, const std::vector<Option>& options,
                                         const std::string& unknownSuffix = "");

}  // namespace platform
