// The simulator wired wrong on purpose, in-process: the loads follow the
// rated currents, and each fault shows in the measured values the way the
// same mistake on site would, with energies that only count up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meter/register_map.h"
#include "sim/register_model.h"
#include "sim/wiring.h"

namespace {

using namespace kavro;

double Float(int reg) { return sim::DecodeFloat(sim::ModelRegister(reg), sim::ModelRegister(reg + 1)); }
double Amperes(int c) { return Float(REG_CORRIENTE.inicio + 2 * (c - 1)); }
double Kw(int c) { return Float(REG_POTENCIA.inicio + 2 * (c - 1)); }
double Energy(int c) { return Float(REG_ENERGIA_1.inicio + 2 * (c - 1)); }
double Rated(int c) {
    return CorrienteNominal(sim::ModelRegister(RegistroDigitosCT(c)), sim::ModelRegister(RegistroDecimalesCT(c)));
}
double Factor(int c) { return Kw(c) * 1000.0 / (Float(REG_TENSION.inicio) * Amperes(c)); }

TEST(SimWiring, ParsesKindsAndRejectsMistakes) {
    sim::WiringPlan plan;
    std::string error;
    ASSERT_EQ(sim::ParseWiring("3=reversed,5=other-phase,33=live-and-neutral", plan, error), 1) << error;
    EXPECT_TRUE(plan.enabled);
    EXPECT_EQ(plan.circuits[2], sim::Wiring::Reversed);
    EXPECT_EQ(plan.circuits[4], sim::Wiring::OtherPhase);
    EXPECT_EQ(plan.circuits[32], sim::Wiring::LiveAndNeutral);
    EXPECT_EQ(plan.circuits[0], sim::Wiring::Good);
    ASSERT_EQ(sim::ParseWiring("none", plan, error), 1);
    EXPECT_EQ(plan.circuits[2], sim::Wiring::Good);
    for (const char* bad : {"34=open", "0=open", "3=backwards", "3", "=open", "3=open,", "x=open"}) {
        EXPECT_EQ(sim::ParseWiring(bad, plan, error), -1) << bad;
    }
}

TEST(SimWiring, EachFaultShowsAsOnSite) {
    sim::WiringPlan plan;
    std::string error;
    ASSERT_EQ(sim::ParseWiring("2=reversed,3=other-phase,4=wrong-rating,5=open,6=unused,7=production,8=live-and-neutral", plan, error), 1);
    sim::ModelReset(1);
    sim::ModelSetWiring(plan);
    sim::ModelAdvance(10.0);
    // Good circuits: 15-60 % of their rating (with a swing of at most 8 %),
    // power factor 0.85-0.99, power flowing in.
    for (int c : {1, 9, 20, 33}) {
        EXPECT_GT(Amperes(c), 0.13 * Rated(c)) << c;
        EXPECT_LT(Amperes(c), 0.65 * Rated(c)) << c;
        EXPECT_GT(Factor(c), 0.84) << c;
        EXPECT_LT(Factor(c), 1.0) << c;
    }
    EXPECT_LT(Factor(2), -0.84);
    EXPECT_LT(std::fabs(Factor(3)), 0.4);
    EXPECT_GT(Amperes(4), 1.19 * Rated(4));
    EXPECT_EQ(Amperes(5), 0.0);
    EXPECT_EQ(Kw(5), 0.0);
    EXPECT_EQ(Amperes(6), 0.0);
    EXPECT_LT(Factor(7), -0.84);
    EXPECT_GT(Amperes(8), 0.0);
    EXPECT_LT(Amperes(8), 0.01 * Rated(8));

    // The first counter counts what flows in: it stands still where the power
    // flows out, and runs on elsewhere.
    const double antes2 = Energy(2), antes7 = Energy(7), antes1 = Energy(1);
    sim::ModelAdvance(3600.0);
    EXPECT_EQ(Energy(2), antes2);
    EXPECT_EQ(Energy(7), antes7);
    EXPECT_GT(Energy(1), antes1);
}

TEST(SimWiring, WithoutAPlanTheLoadsAreUnchanged) {
    sim::ModelReset(1);
    const double amperes = Amperes(2), kw = Kw(2);
    sim::ModelSetWiring(sim::WiringPlan{});
    EXPECT_EQ(Amperes(2), amperes);
    EXPECT_EQ(Kw(2), kw);
}

}  // namespace
