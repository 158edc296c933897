// The simulated meter's registers: live measurements computed from simulated
// time, status bits, and the configuration area that function 16 writes.
//
// Floats take two registers, the lower-numbered one holding the high-order 16
// bits. Registers outside the meter's map do not exist here either: reads and
// writes of them are refused by the caller before they reach this module.
#pragma once

#include <cstdint>

namespace sim {

constexpr int REGISTER_COUNT = 2142;  // 0 .. 2141, the highest configuration register

// Sets the factory configuration and the values at simulated time 0.
// The seed picks the circuits' loads; the same seed gives the same meter.
void ModelReset(std::uint32_t seed);

// Sizes the loads to the circuits' rated input currents as configured now,
// and wires them as `plan` says (sim/wiring.h); nothing without a plan.
// Call after ModelReset and after any configuration is loaded.
struct WiringPlan;
void ModelSetWiring(const WiringPlan& plan);

// Brings the live values to `seconds` of simulated time. Time only moves
// forward; does nothing once frozen.
void ModelAdvance(double seconds);
void ModelFreeze(bool frozen);

// Pins a register to a value: the live model no longer changes it. Writes by
// function 16 still do (the configuration keeps what is written).
void ModelPin(int reg, std::uint16_t value);
void ModelPinFloat(int reg, float value);

std::uint16_t ModelRegister(int reg);
void ModelRead(int first, int count, std::uint16_t* out);
// Stores configuration values; the caller has checked the range.
void ModelWrite(int first, int count, const std::uint16_t* values);

// Float helpers shared with the tests of the encoding.
void EncodeFloat(float value, std::uint16_t& high, std::uint16_t& low);
float DecodeFloat(std::uint16_t high, std::uint16_t low);

}  // namespace sim
