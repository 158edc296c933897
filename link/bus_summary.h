// The bus summary: per unit address on a link, how fast it answers (median,
// 95th percentile and maximum response time), how often it did not (time-outs),
// and how its replies went wrong (CRC errors, exception replies, replies that
// matched no request); plus plain advice where the figures point at a cause.
// A value the caller holds and attaches to any link (link/link.h) through the
// link's observers (link/link_observers.h); it is fed on the thread that runs
// the link. No toolkit code.
//
// What is counted, per unit asked (the unit of the last frame sent):
//   pedidas     frames sent to it: requests, each serial attempt, probe reads
//   respuestas  replies taken: accepted, exception replies, answered probes
//   tiempos     each attempt or probe without a reply in time
//   crc         replies that failed their CRC
//   excepciones exception replies (also in respuestas)
//   ajenas      replies dropped while it was asked, as answering another request
// A response time runs from the frame sent to the reply judged. On Modbus TCP
// the reply is taken in after the pause that follows the request's write
// (link/timing.h), so no time there is shorter than that pause.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Enlace;

// The last response times kept per unit, for the median and the percentile;
// the maximum and the mean cover every reply since the last reset.
constexpr std::size_t RESUMEN_TIEMPOS_GUARDADOS = 1000;

struct EstadisticaUnidad {
    long pedidas = 0;
    long respuestas = 0;
    long tiempos = 0;
    long crc = 0;
    long excepciones = 0;
    long ajenas = 0;
    std::vector<double> ultimos;  // s, the last RESUMEN_TIEMPOS_GUARDADOS response times, oldest first
    double suma = 0.0;            // s, of every response time
    double maximo = 0.0;          // s
    double espera = 0.0;          // s, the reply wait its last frame was given
    double esperaAgotada = 0.0;   // s, the shortest wait it let run out (0: none ran out)
};

struct ResumenBus {
    ResumenBus() = default;
    ResumenBus(const ResumenBus&) = delete;  // the link's observers hold its address
    ResumenBus& operator=(const ResumenBus&) = delete;

    std::map<int, EstadisticaUnidad> unidades;  // by unit address
    long dispositivoPerdido = 0;                // exchanges that found the serial device gone

    // While attached.
    Enlace* enlace = nullptr;
    int fichaTramas = 0, fichaResultados = 0;
    // The exchange under way.
    int unidadPedida = -1;  // -1: none
    double enviadaEn = 0.0; // Timer()
};

// Attaches `r` to `e` (detaching it from a link it watched before); from now
// on every exchange on `e` is counted. Both must stay where they are until
// Pruv_ResumenBus_Dejar.
void Pruv_ResumenBus_Observar(ResumenBus& r, Enlace& e);
// Stops watching; the figures stay.
void Pruv_ResumenBus_Dejar(ResumenBus& r);
// Forgets every figure; stays attached.
void Pruv_ResumenBus_Reiniciar(ResumenBus& r);

// The figures of one unit, in seconds (0 where no reply came).
struct FigurasTiempo {
    double mediana = 0.0, percentil95 = 0.0, maximo = 0.0, media = 0.0;
};
FigurasTiempo Pruv_FigurasTiempo(const EstadisticaUnidad& u);

// Advice: what the figures point at, one cause each.
enum TipoConsejo {
    CONSEJO_NUNCA_RESPONDE,   // asked, never a byte of reply: its address, switch or wiring
    CONSEJO_NADA_RESPONDE,    // several units asked, none answered: the link itself
    CONSEJO_CRC_SIEMPRE,      // every reply failed its CRC: baud rate, parity, termination
    CONSEJO_CRC_A_VECES,      // some did: termination, cabling
    CONSEJO_LENTA,            // answers after (or close to) its wait
    CONSEJO_A_VECES_CALLA,    // answers, but let some waits run out
    CONSEJO_EXCEPCIONES,      // refused requests with exception replies
    CONSEJO_AJENAS,           // replies that matched no request
    CONSEJO_DISPOSITIVO,      // the serial device went away
};
struct Consejo {
    int tipo = CONSEJO_NUNCA_RESPONDE;  // a TipoConsejo
    int unidad = -1;                    // -1: the whole line
    long cuantas = 0;                   // the count the advice rests on
    long total = 0;                     // out of this many
    double tiempo = 0.0;                // s, CONSEJO_LENTA: mean response time
    double espera = 0.0;                // s, CONSEJO_LENTA: the wait
};
// In unit order, line-wide advice first.
std::vector<Consejo> Pruv_ConsejosBus(const ResumenBus& r);

// The texts of the summary, in the reader's language (Windows-1252 in the
// window, English by default). In the advice templates {unit}, {n}, {total},
// {ms} and {wait} stand for the unit, the count, out of how many, the mean
// response time and the wait, both in milliseconds.
struct TextosResumenBus {
    const char* unidad;       // column headers
    const char* pedidas;
    const char* respuestas;
    const char* mediana;
    const char* percentil95;
    const char* maximo;
    const char* tiempos;
    const char* crc;
    const char* excepciones;
    const char* ajenas;
    const char* ninguna;      // when no exchange was seen
    const char* consejos[CONSEJO_DISPOSITIVO + 1];  // by TipoConsejo
};
extern const TextosResumenBus TEXTOS_RESUMEN_BUS;  // English

// One line of advice.
std::string Pruv_TextoConsejo(const Consejo& c, const TextosResumenBus& t = TEXTOS_RESUMEN_BUS);
// The table, a header line then one line per unit, columns aligned, times in
// milliseconds, tenths below 10 ("-" where no reply came); then a blank line
// and the advice, one a line, if any. Lines end in '\n'.
std::string Pruv_TextoResumenBus(const ResumenBus& r, const TextosResumenBus& t = TEXTOS_RESUMEN_BUS);
