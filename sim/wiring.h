// How each circuit's current transformer is wired, for a simulated meter that
// can be set up wrong on purpose: the commissioning check's test bench.
//
// With a wiring plan the loads are sized to each circuit's rated input
// current (15-60 %, power factor 0.85-0.99), so that a correct circuit looks
// correct, and each fault changes what the meter measures the way the same
// mistake on site would.
#pragma once

#include <array>
#include <string>

#include "meter/register_map.h"

namespace sim {

enum class Wiring {
    Good,
    Reversed,        // transformer on backwards or leads swapped: power negative
    OtherPhase,      // on a conductor of another phase: current 120 degrees off the voltage
    WrongRating,     // the load is 130-150 % of the configured rated current
    Open,            // open transformer: no current
    Unused,          // nothing connected: no current
    Production,      // a generator: power flows out (negative), as expected there
    LiveAndNeutral,  // round live and neutral together: only a residual current
};

struct WiringPlan {
    bool enabled = false;
    std::array<Wiring, kavro::CIRCUITOS> circuits{};  // circuit c at c - 1
};

// "3=reversed,5=other-phase,33=unused"; "none" for every circuit good.
// Kinds: good, reversed, other-phase, wrong-rating, open, unused, production,
// live-and-neutral. 1, or -1 with a reason in `error`.
int ParseWiring(const std::string& text, WiringPlan& plan, std::string& error);

// What the meter sees of a load of `current` A at `powerFactor` (0-1, the
// load's own) on a circuit wired `w`: the current it measures and the signed
// factor P / (V x I) of what it measures.
struct Seen {
    double current;
    double powerFactor;
};
Seen SeenByMeter(Wiring w, double current, double powerFactor);

}  // namespace sim
