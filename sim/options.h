// Command-line options of kavro-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/faults.h"
#include "sim/wiring.h"

namespace sim {

struct Endpoint {
    std::string host;
    std::string port;
};

struct Pin {
    int first;
    int last;
    bool isFloat;
    std::uint16_t value;
    float floatValue;
};

struct Options {
    std::vector<Endpoint> tcp;
    std::vector<Endpoint> rtuOverTcp;
    std::vector<std::string> serial;
    bool pty = false;
    bool converter = false;         // RTU-over-TCP clients share one serial side
    long baud = 9600;
    std::string framing = "8N1";
    std::vector<int> units{1};      // unit addresses served, ascending
    std::uint32_t seed = 1;
    double speed = 1.0;
    bool frozen = false;
    std::vector<Pin> pins;
    std::string logPath;
    std::string statePath;
    FaultOptions faults;
    WiringPlan wiring;              // --wiring: loads sized to the ratings, faults per circuit
    bool help = false;
    bool version = false;
};

// Whether the simulator answers requests for `unit`.
bool ServesUnit(const Options& options, int unit);

// Fills `options` from the command line. Returns 1, or -1 with a one-line
// reason in `error`.
int ParseOptions(int argc, char** argv, Options& options, std::string& error);

extern const char* const HELP_TEXT;

}  // namespace sim
