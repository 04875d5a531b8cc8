/*
 * Splits a program's argument words into operands and option calls, using the program's table and
 * a shared table for -h, --help and --version. The shared entries have handlers that do nothing,
 * because helpOrVersion answers those words by itself. Scanning them here only keeps them from
 * counting as unknown. Each lookup is a linear search of every entry's names.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// The options every program takes, answered by helpOrVersion.
const std::vector<Option>& commonOptions() {
    static const std::vector<Option> common = {
        {{"-h", "--help"}, false, [](const std::string&) {}},
        {{"--version"}, false, [](const std::string&) {}},
    };
    return common;
}

const Option* find(const std::vector<Option>& options, std::string_view name) {
    auto named = [name](const Option& option) {
        return std::find(option.names.begin(), option.names.end(), name) != option.names.end();
    };
    auto found = std::find_if(options.begin(), options.end(), named);
    return found != options.end() ? &*found : nullptr;
}

}  // namespace

Request helpOrVersion(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // An operand spelled --help after "--" is not taken for a request.
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") return Request::Help;
        if (arg == "--version") return Request::Version;
    }
    return Request::None;
}

std::vector<std::string> scanCommandLine(const std::vector<std::string>& args, const std::vector<Option>& options,
                                         const std::string& unknownSuffix) {
    std::vector<std::string> operands;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty word is an operand too.
        if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only a word that starts with "--" is split, at its first '='. "--fill=00" gives the name
        // --fill and the value 00, while "-f=00" is looked up whole and is unknown.
        if (std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const Option* option = find(options, name);
        // The program's table is searched first, so its entry wins over a shared one with the same
        // name.
        if (option == nullptr) option = find(commonOptions(), name);
        if (option == nullptr) {
            std::string message = "unknown option '" + arg + "'";
            throw UsageError(message.append(unknownSuffix));
        }
        if (!option->takesValue) {
            // "--help=" has a value, although an empty one, so it is refused.
            if (value) throw UsageError(name + " takes no value");
            option->handle({});
            continue;
        }
        if (!value) {
            if (i + 1 == args.size()) throw UsageError(name + " needs a value");
            // The next word is taken as the value even when it starts with '-': "-o -x" gives -x
            // to -o.
            value = args[++i];
        }
        option->handle(*value);
    }
    return operands;
}

}  // namespace platform
