/*
 * Reads a per-circuit wiring plan from text and works out how each fault distorts what a meter
 * measures. ParseWiring fills the plan by looking each item's kind up in the KINDS table.
 * SeenByMeter keeps no state and is given one load at a time. A wrong rating passes through it
 * unchanged, so that fault has to be in the load's current already.
 */
#include "sim/wiring.h"

#include <cmath>
#include <cstdlib>

namespace sim {
namespace {

constexpr double PI = 3.14159265358979323846;
// What a transformer round live and neutral together still reads: the
// difference of the two, a leakage of a few thousandths of the load.
constexpr double RESIDUAL_SHARE = 0.003;

struct Kind {
    const char* name;
    Wiring wiring;
};
constexpr Kind KINDS[] = {
    {"good", Wiring::Good},           {"reversed", Wiring::Reversed}, {"other-phase", Wiring::OtherPhase},
    {"wrong-rating", Wiring::WrongRating}, {"open", Wiring::Open},    {"unused", Wiring::Unused},
    {"production", Wiring::Production}, {"live-and-neutral", Wiring::LiveAndNeutral},
};

}  // namespace

// Items apply from left to right, so the last one naming a circuit wins. On -1 the plan is already
// enabled and keeps the items before the bad one.
int ParseWiring(const std::string& text, WiringPlan& plan, std::string& error) {
    plan.enabled = true;
    plan.circuits.fill(Wiring::Good);
    if (text == "none") return 1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // For the last item comma is npos; the huge count is cut to the rest of the text.
        const std::string item = text.substr(start, comma - start);
        const std::size_t equals = item.find('=');
        const std::string number = equals == std::string::npos ? std::string() : item.substr(0, equals);
        char* end = nullptr;
        const long circuit = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
        // An empty number leaves end null, so it must be tested before *end.
        if (number.empty() || *end != '\0' || circuit < 1 || circuit > kavro::CIRCUITOS) {
            error = "bad circuit in --wiring item '" + item + "' (expected C=KIND, C 1-33)";
            return -1;
        }
        const std::string kind = item.substr(equals + 1);
        bool known = false;
        for (const Kind& k : KINDS) {
            if (kind == k.name) {
                plan.circuits[static_cast<std::size_t>(circuit - 1)] = k.wiring;
                known = true;
            }
        }
        if (!known) {
            error = "unknown wiring '" + kind + "' (good, reversed, other-phase, wrong-rating, open, unused, production or live-and-neutral)";
            return -1;
        }
        if (comma == std::string::npos) return 1;
        start = comma + 1;
    }
}

// Another phase at power factor 0.9: acos gives about 25.8 degrees, less 120 is -94.2, and the
// cosine is about -0.07.
Seen SeenByMeter(Wiring w, double current, double powerFactor) {
    switch (w) {
    case Wiring::Reversed:
    case Wiring::Production: return {current, -powerFactor};
    // The other phase's current is 120 degrees behind this phase's: a load
    // at angle phi shows phi - 120 degrees, |cos| under 0.4 for ordinary loads.
    case Wiring::OtherPhase: return {current, std::cos(std::acos(powerFactor) - 2.0 * PI / 3.0)};
    case Wiring::Open:
    case Wiring::Unused: return {0.0, powerFactor};
    case Wiring::LiveAndNeutral: return {current * RESIDUAL_SHARE, powerFactor};
    case Wiring::Good:
    case Wiring::WrongRating: break;
    }
    return {current, powerFactor};
}

}  // namespace sim
