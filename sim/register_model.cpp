#include "sim/register_model.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>

#include "meter/register_map.h"
#include "sim/wiring.h"

namespace sim {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double VOLTAGE_NOMINAL = 230.0;   // V
constexpr double DEMAND_WINDOW = 900.0;     // s, a 15-minute demand interval

// One circuit's load: a mean current with a slow swing around it.
struct Circuit {
    double current;     // A, mean
    double swing;       // fraction of the mean, peak
    double period;      // s of one swing
    double phase;       // rad
    double powerFactor;
    double seenFactor;  // P / (V x I) as the meter measures it: the load's own factor unless wired wrong
    double importShare; // part of the load's energy the first counter counts: 1, 0 when power flows out
    double energy0;     // kWh at time 0, first counter
    double energy2_0;   // second counter at time 0
};

std::array<std::uint16_t, REGISTER_COUNT> g_registers{};
std::bitset<REGISTER_COUNT> g_pinned;
std::array<Circuit, kavro::CIRCUITOS> g_circuits{};
std::uint32_t g_seed = 1;
double g_time = 0.0;
bool g_frozen = false;

// Deterministic pseudo-random numbers from the seed (xorshift).
std::uint32_t g_rng = 1;
double Random01() {
    g_rng ^= g_rng << 13;
    g_rng ^= g_rng >> 17;
    g_rng ^= g_rng << 5;
    return static_cast<double>(g_rng) / 4294967296.0;
}

void Store(int reg, std::uint16_t value) {
    if (!g_pinned.test(static_cast<std::size_t>(reg))) g_registers[static_cast<std::size_t>(reg)] = value;
}

void StoreFloat(int reg, double value) {
    std::uint16_t high = 0;
    std::uint16_t low = 0;
    EncodeFloat(static_cast<float>(value), high, low);
    Store(reg, high);
    Store(reg + 1, low);
}

double LoadFloat(int reg) {
    return DecodeFloat(g_registers[static_cast<std::size_t>(reg)], g_registers[static_cast<std::size_t>(reg) + 1]);
}

double Voltage(double t) { return VOLTAGE_NOMINAL + 2.5 * std::sin(2.0 * PI * t / 97.0) + 0.6 * std::sin(2.0 * PI * t / 13.0); }

double Current(const Circuit& c, double t) {
    return c.current * (1.0 + c.swing * std::sin(2.0 * PI * t / c.period + c.phase));
}

double Power(const Circuit& c, double t) { return Voltage(t) * Current(c, t) * c.seenFactor / 1000.0; }

// Energy in kWh: the integral of the nominal-voltage power, in closed form so
// that the counters depend on the time alone and never run backwards.
double EnergyDelta(const Circuit& c, double t) {
    const double w = 2.0 * PI / c.period;
    const double chargeAs = c.current * (t - c.swing / w * (std::cos(w * t + c.phase) - std::cos(c.phase)));
    return VOLTAGE_NOMINAL * c.powerFactor * chargeAs / 1000.0 / 3600.0;
}

double ReactiveRatio(const Circuit& c) { return std::tan(std::acos(c.powerFactor)); }

// Average power drawn over the demand window ending at t (kW).
double Demand(const Circuit& c, double t) {
    if (t < 1.0) return std::max(0.0, Power(c, t));
    const double start = std::max(0.0, t - DEMAND_WINDOW);
    return (EnergyDelta(c, t) - EnergyDelta(c, start)) * c.importShare * 3600.0 / (t - start);
}

void TrackMax(int reg, double value) {
    if (value > LoadFloat(reg)) StoreFloat(reg, value);
}
void TrackMin(int reg, double value) {
    if (value < LoadFloat(reg)) StoreFloat(reg, value);
}

void ComputeLive(double t) {
    using namespace kavro;
    StoreFloat(REG_TEMPERATURA.inicio, 31.0 + 3.0 * std::sin(2.0 * PI * t / 1800.0) + 0.4 * std::sin(2.0 * PI * t / 71.0));
    const double volts = Voltage(t);
    StoreFloat(REG_TENSION.inicio, volts);
    double total = 0.0;
    for (int i = 0; i < CIRCUITOS; ++i) {
        const Circuit& c = g_circuits[static_cast<std::size_t>(i)];
        const double amps = Current(c, t);
        const double kw = Power(c, t);
        const double delta = EnergyDelta(c, t);
        const double demand = Demand(c, t);
        total += kw;
        StoreFloat(REG_CORRIENTE.inicio + 2 * i, amps);
        StoreFloat(REG_POTENCIA.inicio + 2 * i, kw);
        StoreFloat(REG_ENERGIA_1.inicio + 2 * i, c.energy0 + delta * c.importShare);
        StoreFloat(REG_ENERGIA_2.inicio + 2 * i, c.energy2_0 + delta * ReactiveRatio(c));
        StoreFloat(REG_DEMANDA_1.inicio + 2 * i, demand);
        TrackMax(REG_DEMANDA_2.inicio + 2 * i, demand);
        TrackMax(REG_CORRIENTE_MAX.inicio + 2 * i, amps);
        TrackMax(REG_POTENCIA_MAX.inicio + 2 * i, kw);
        TrackMin(REG_CORRIENTE_MIN.inicio + 2 * i, amps);
        TrackMin(REG_POTENCIA_MIN.inicio + 2 * i, kw);
    }
    // Registers 140-141: the meter's total active power (kW).
    StoreFloat(REG_VALOR_140.inicio, total);
    TrackMax(REG_TENSION_MAX.inicio, volts);
    TrackMin(REG_TENSION_MIN.inicio, volts);

    // Four inputs toggling on their own slow rhythms; the state bits sit in the
    // high byte of the register.
    static constexpr double INPUT_PERIOD[4] = {23.0, 37.0, 53.0, 71.0};
    unsigned inputs = 0;
    for (unsigned bit = 0; bit < 4; ++bit) {
        const double offset = static_cast<double>((g_seed >> (bit * 4)) & 0xF);
        if (static_cast<long>(std::floor((t + offset) / INPUT_PERIOD[bit])) % 2 == 1) inputs |= 1u << bit;
    }
    // Output 1 follows the voltage above nominal, output 2 follows input 1.
    unsigned outputs = (volts > VOLTAGE_NOMINAL + 1.0 ? 1u : 0u) | ((inputs & 1u) << 1);
    Store(REG_ESTADO_ENTRADAS.inicio, static_cast<std::uint16_t>(inputs << 8));
    Store(REG_ESTADO_SALIDAS.inicio, static_cast<std::uint16_t>(outputs << 8));
}

void FactoryConfiguration() {
    using namespace kavro;
    g_registers[REG_ALARMA_1] = 2530;  // 253.0 V
    g_registers[2050] = 0;
    g_registers[REG_ALARMA_2] = 2070;  // 207.0 V
    g_registers[2052] = 0x0A03;        // basic fields 10 and 3
    g_registers[2053] = 100;
    // Rated input currents in the four-digit form: digits and decimal places.
    struct Rated {
        std::uint16_t digits;
        std::uint16_t places;
    };
    static constexpr Rated RATED[] = {{1500, 1}, {5000, 3}, {630, 1}, {2500, 2}, {100, 0}, {4000, 1}, {1000, 2}};
    for (int c = 1; c <= CIRCUITOS; ++c) {
        const Rated& r = RATED[static_cast<std::size_t>(c - 1) % std::size(RATED)];
        g_registers[static_cast<std::size_t>(RegistroDigitosCT(c))] = r.digits;
        g_registers[static_cast<std::size_t>(RegistroDecimalesCT(c))] = r.places;
    }
    g_registers[2125] = 0x0F01;  // demand fields 15 and 1
    g_registers[2126] = 0;
    g_registers[2127] = 60;
    g_registers[2128] = 1;
    g_registers[2129] = 0;
    // Output 1 works on item 2 (its three thresholds apply), output 2 on item 6.
    const std::uint16_t outputs[12] = {0, 2500, 2, 1000, 2000, 3000, 1, 500, 6, 0, 0, 0};
    std::copy(std::begin(outputs), std::end(outputs), g_registers.begin() + REG_CONF_SALIDAS.inicio);
}

void StartValues();

}  // namespace

void EncodeFloat(float value, std::uint16_t& high, std::uint16_t& low) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    high = static_cast<std::uint16_t>(bits >> 16);
    low = static_cast<std::uint16_t>(bits & 0xFFFF);
}

float DecodeFloat(std::uint16_t high, std::uint16_t low) {
    const std::uint32_t bits = (static_cast<std::uint32_t>(high) << 16) | low;
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ModelReset(std::uint32_t seed) {
    using namespace kavro;
    g_registers.fill(0);
    g_pinned.reset();
    g_seed = seed;
    g_rng = seed * 2654435761u + 0x9E3779B9u;
    if (g_rng == 0) g_rng = 1;
    for (auto& c : g_circuits) {
        c.current = 1.5 + 38.0 * Random01();
        c.swing = 0.05 + 0.20 * Random01();
        c.period = 45.0 + 400.0 * Random01();
        c.phase = 2.0 * PI * Random01();
        c.powerFactor = 0.82 + 0.17 * Random01();
        c.seenFactor = c.powerFactor;
        c.importShare = 1.0;
        c.energy0 = std::round(500.0 + 40000.0 * Random01());
        c.energy2_0 = std::round(c.energy0 * ReactiveRatio(c));
    }
    FactoryConfiguration();
    g_time = 0.0;
    g_frozen = false;
    StartValues();
}

void ModelSetWiring(const WiringPlan& plan) {
    using namespace kavro;
    if (!plan.enabled) return;
    std::uint32_t rng = g_seed * 2246822519u + 0x85EBCA77u;
    if (rng == 0) rng = 1;
    auto random01 = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return static_cast<double>(rng) / 4294967296.0;
    };
    for (int i = 0; i < CIRCUITOS; ++i) {
        Circuit& c = g_circuits[static_cast<std::size_t>(i)];
        const Wiring w = plan.circuits[static_cast<std::size_t>(i)];
        const double rated = CorrienteNominal(g_registers[static_cast<std::size_t>(RegistroDigitosCT(i + 1))],
                                              g_registers[static_cast<std::size_t>(RegistroDecimalesCT(i + 1))]);
        // A load well inside the rating, with a small swing; a wrong rating
        // makes the same transformer carry more than the configured current.
        const double share = w == Wiring::WrongRating ? 1.3 + 0.2 * random01() : 0.15 + 0.45 * random01();
        c.swing = 0.03 + 0.05 * random01();
        c.powerFactor = 0.85 + 0.14 * random01();
        const Seen seen = SeenByMeter(w, rated * share, c.powerFactor);
        c.current = seen.current;
        c.seenFactor = seen.powerFactor;
        c.importShare = std::max(0.0, seen.powerFactor) / c.powerFactor;
        c.energy2_0 = std::round(c.energy0 * ReactiveRatio(c));
    }
    StartValues();
}

namespace {

void StartValues() {
    using namespace kavro;
    ComputeLive(g_time);
    // Recorded extremes start a little beyond the present values, as after
    // some days of service; from then on they follow the live values.
    for (int reg = REG_TENSION_MAX.inicio; reg < REG_TENSION_MIN.inicio; reg += 2) StoreFloat(reg, LoadFloat(reg - REG_TENSION_MAX.inicio + REG_TENSION.inicio) * 1.06);
    for (int reg = REG_TENSION_MIN.inicio; reg < REG_POTENCIA_MIN.inicio + REG_POTENCIA_MIN.cantidad; reg += 2) StoreFloat(reg, LoadFloat(reg - REG_TENSION_MIN.inicio + REG_TENSION.inicio) * 0.93);
    for (int i = 0; i < CIRCUITOS; ++i) StoreFloat(REG_DEMANDA_2.inicio + 2 * i, LoadFloat(REG_DEMANDA_1.inicio + 2 * i) * 1.15);
}

}  // namespace

void ModelAdvance(double seconds) {
    if (g_frozen || seconds <= g_time) return;
    g_time = seconds;
    ComputeLive(seconds);
}

void ModelFreeze(bool frozen) { g_frozen = frozen; }

void ModelPin(int reg, std::uint16_t value) {
    if (reg < 0 || reg >= REGISTER_COUNT) return;
    g_registers[static_cast<std::size_t>(reg)] = value;
    g_pinned.set(static_cast<std::size_t>(reg));
}

void ModelPinFloat(int reg, float value) {
    std::uint16_t high = 0;
    std::uint16_t low = 0;
    EncodeFloat(value, high, low);
    ModelPin(reg, high);
    ModelPin(reg + 1, low);
}

std::uint16_t ModelRegister(int reg) {
    return reg >= 0 && reg < REGISTER_COUNT ? g_registers[static_cast<std::size_t>(reg)] : 0;
}

void ModelRead(int first, int count, std::uint16_t* out) {
    for (int i = 0; i < count; ++i) out[i] = ModelRegister(first + i);
}

void ModelWrite(int first, int count, const std::uint16_t* values) {
    for (int i = 0; i < count; ++i) {
        const int reg = first + i;
        if (reg >= 0 && reg < REGISTER_COUNT) g_registers[static_cast<std::size_t>(reg)] = values[i];
    }
}

}  // namespace sim
