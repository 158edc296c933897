// The quantities the collector stores and publishes, with their units and
// names in the metrics endpoint and in Home Assistant.
#pragma once

#include <string>

namespace kavro::collect {

struct Magnitud {
    const char* nombre;       // as stored in the history ("current")
    const char* metrica;      // Prometheus metric name
    const char* ayuda;        // one line for people
    const char* unidad;       // "A", "kWh", "°C"; "" none
    const char* claseEquipo;  // Home Assistant device_class; "" none
    const char* claseEstado;  // Home Assistant state_class; "" none
};

// In the order the endpoint lists them.
inline constexpr Magnitud MAGNITUDES[] = {
    {"voltage", "kavro_voltage_volts", "Voltage of the meter", "V", "voltage", "measurement"},
    {"total_power", "kavro_total_power_kilowatts", "Sum of the circuits' powers", "kW", "power", "measurement"},
    {"current", "kavro_current_amperes", "Current of a circuit", "A", "current", "measurement"},
    {"power", "kavro_power_kilowatts", "Power of a circuit", "kW", "power", "measurement"},
    {"energy", "kavro_energy_kilowatt_hours", "First energy counter of a circuit", "kWh", "energy", "total_increasing"},
    {"energy2", "kavro_energy2_kilowatt_hours", "Second energy counter of a circuit", "kWh", "energy", "total_increasing"},
    {"demand", "kavro_demand_kilowatts", "First demand value of a circuit", "kW", "power", "measurement"},
    {"demand2", "kavro_demand2_kilowatts", "Second demand value of a circuit", "kW", "power", "measurement"},
    {"temperature", "kavro_temperature_celsius", "Temperature of the meter", "\u00b0C", "temperature", "measurement"},
    {"voltage_max", "kavro_voltage_max_volts", "Recorded maximum voltage", "V", "voltage", "measurement"},
    {"current_max", "kavro_current_max_amperes", "Recorded maximum current of a circuit", "A", "current", "measurement"},
    {"power_max", "kavro_power_max_kilowatts", "Recorded maximum power of a circuit", "kW", "power", "measurement"},
    {"voltage_min", "kavro_voltage_min_volts", "Recorded minimum voltage", "V", "voltage", "measurement"},
    {"current_min", "kavro_current_min_amperes", "Recorded minimum current of a circuit", "A", "current", "measurement"},
    {"power_min", "kavro_power_min_kilowatts", "Recorded minimum power of a circuit", "kW", "power", "measurement"},
    {"output_1", "kavro_output_1_closed", "Output 1: 1 closed, 0 open", "", "", ""},
    {"output_2", "kavro_output_2_closed", "Output 2: 1 closed, 0 open", "", "", ""},
    {"input_1", "kavro_input_1_active", "Input 1: 1 active, 0 not", "", "", ""},
    {"input_2", "kavro_input_2_active", "Input 2: 1 active, 0 not", "", "", ""},
    {"input_3", "kavro_input_3_active", "Input 3: 1 active, 0 not", "", "", ""},
    {"input_4", "kavro_input_4_active", "Input 4: 1 active, 0 not", "", "", ""},
};

inline const Magnitud* BuscarMagnitud(const std::string& nombre) {
    for (const Magnitud& m : MAGNITUDES)
        if (nombre == m.nombre) return &m;
    return nullptr;
}

}  // namespace kavro::collect
