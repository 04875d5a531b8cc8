/*
 * Connects the robustness tests to the in-process runner and to the fuzz target's invariant check,
 * and builds the console text that a failed file operation is expected to print.
 */
#include "robustness.h"

#include <filesystem>

#include "invariants.h"

namespace robustness {

std::string failureConsole(std::string_view operation, const std::string& name, int errorNumber) {
    // For example, "Create : ", "d/PROG.LST" and 17 give the banner, then "Create : d/PROG.LST.
    // Dos Error Code 17" and CR LF.
    return std::string(Banner) + std::string(operation) + name + ". Dos Error Code " + std::to_string(errorNumber) +
           "\r\n";
}

as85test::Assembly runOn(const std::string& sourcePath) {
    return as85test::runProgram({"as85", sourcePath.c_str()});
}

bool exists(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link whose target is gone still counts
    // as existing; the error_code overload keeps it from throwing.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::string soundness(const as85test::Assembly& run) {
    as85fuzz::Outcome outcome;
    outcome.status = run.status;
    outcome.console = run.console;
    outcome.listing = run.listing;
    outcome.hex = run.hex;
    outcome.listingExists = run.listingExists;
    outcome.hexExists = run.hexExists;
    return as85fuzz::checkInvariants(outcome);
}

}  // namespace robustness
