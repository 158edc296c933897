// The commissioning check's thresholds and timing, in one table. Each line
// says where its value comes from; docs/commissioning.md repeats the table
// for installers. The verdict logic reads nothing else.
#pragma once

namespace kavro {

struct UmbralesComprobacion {
    // Apparent power factor |P| / (V x I) below which a channel is suspect:
    // the field's common practice for a transformer on a conductor of another
    // phase than the voltage input (the 120 degree shift leaves |cos| under
    // about 0.4 for any ordinary load, while real loads stay above 0.6).
    double factorMinimo = 0.55;
    // Above this |P| / (V x I) the power is larger than voltage x current,
    // which no load can do. 5 % allows for the meter's accuracy and for the
    // voltage, current and power blocks being read one after the other.
    double factorMaximo = 1.05;
    // Highest current over the check, as a share of the rated input current,
    // above which the rating (or the transformer) is wrong.
    double corrienteSobreNominal = 1.0;
    // Mean current, as a share of the rated input current, below which the
    // circuit carries too little load to judge: an open transformer, an
    // unused circuit, or one round both live and neutral (about 0 A).
    double cargaMinimaNominal = 0.02;
    // The same in amperes where the rated input current is 0 (not set).
    double cargaMinimaAmperios = 0.05;
    // Mean voltage below which no circuit can be judged (voltage input open).
    double tensionMinima = 50.0;
};

// How long the check reads by default, and how often. A read of voltage,
// currents and powers is four transactions: with the link's default pauses
// about 0.7 s on a serial line at 9600 baud and 1.2 s on Modbus TCP, so reads
// start every second, or back to back where one takes longer.
constexpr double DURACION_COMPROBACION = 30.0;   // s
constexpr double INTERVALO_COMPROBACION = 1.0;   // s between the starts of two reads

}  // namespace kavro
