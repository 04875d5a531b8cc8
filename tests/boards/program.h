// A program of our own for a test: assembled in-process and read back as
// the simulator loads a listing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "as85sim/program_image.h"
#include "support/assemble.h"

namespace boardtest {

inline as85sim::ProgramImage assembled(const std::string& source) {
    const as85test::Assembly assembly = as85test::assemble(source);
    EXPECT_EQ(assembly.status, 0) << assembly.console;
    return as85sim::loadListing(assembly.listing, "PROG.LST", false);
}

}  // namespace boardtest
