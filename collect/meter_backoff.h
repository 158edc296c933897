// A meter that does not answer is asked less often, so that it does not slow
// the other meters of its bus: each of its reads that fails costs the link a
// whole reply wait (three on a serial line), in which no other meter is read.
//
// A meter is down from its first read that fails for want of an answer (no
// reply on a serial line, the TCP reply wait run out) until its next good
// read. While down it is asked again only after a pause: one interval of its
// link, or 1 s when the interval is shorter, after the read that took it down;
// then twice, four times ... that, up to 5 minutes. With the default interval
// of 10 s a dead meter is asked at rounds 1, 2, 4, 8, 16 ... after it went
// down, and every 5 minutes from the sixth probe on. Its first good read puts
// it back into every round. Other failures (a CRC error, an exception reply,
// a connection closed) show that something answered: they do not take a meter
// down, but a meter that is down stays down on them.
#pragma once

#include <chrono>

namespace kavro::collect {

using RelojMedidor = std::chrono::steady_clock;

// s: the first pause is the link's interval, but no shorter than this ...
constexpr double PAUSA_MEDIDOR_MINIMA = 1;
// ... and the pauses double up to this.
constexpr double PAUSA_MEDIDOR_MAXIMA = 300;

// One meter's back-off, kept by its link's thread.
struct PausaMedidor {
    int fallos = 0;                    // failed reads since it went down; 0: up
    double pausa = 0;                  // s from the round of its last read to its next; 0 while up
    RelojMedidor::time_point proximo{};  // the first round start at which it is asked again
    RelojMedidor::time_point desde{};    // the round in which it went down
    int resultado = 1;                 // its last failed read's result, for the rounds it is not asked
};

enum class CambioMedidor {
    Ninguno,     // up before and after
    Cae,         // it went down with this read
    SigueCaido,  // a probe of a meter that is down failed
    Vuelve,      // a meter that was down answered
};

// Whether `resultado` is a failure for want of an answer.
bool SinRespuesta(int resultado);

// The pause after the `fallos`-th failed read in a row of a meter on a link
// read every `intervalo` s.
double PausaTrasFallos(int fallos, double intervalo);

// Whether the meter is asked in the round that starts at `ronda`.
inline bool TocaPreguntar(const PausaMedidor& p, RelojMedidor::time_point ronda) {
    return p.fallos == 0 || ronda >= p.proximo;
}

// Takes in the result of the meter's read in the round that started at
// `ronda`, and says how the meter changed.
CambioMedidor AnotarLecturaMedidor(PausaMedidor& p, int resultado, double intervalo, RelojMedidor::time_point ronda);

}  // namespace kavro::collect
