// as85sim run in-process on a board, and what its summary shows of the panel.
#pragma once

#include <string>
#include <vector>

namespace boardtest {

struct Run {
    int status = 0;
    std::string out;
    std::string err;
    // The summary's "display: " and "leds: " lines, without their names.
    std::string display() const { return field("display: "); }
    std::string leds() const { return field("leds: "); }
    std::string field(const std::string& name) const;
};

Run runSim(const std::vector<std::string>& args, const std::string& input = "");

// The listing of examples/NAME, assembled in a scratch folder.
std::string exampleListing(const std::string& name);

// T-states of the boards' 3.072 MHz clock in `seconds`.
std::string cyclesAt(double seconds);

}  // namespace boardtest
