/*
 * Keeps per-unit counts and reply times for one link and turns them into a table with advice. Two
 * observers feed it: a sent frame sets the unit asked and the start time, and the outcome that
 * follows is booked on that unit, so the frame has to be seen before its result. Percentiles,
 * advice and text are worked out from the counts on request and change nothing. Leaving the link
 * keeps the counts; only a reset clears them.
 */
#include "link/bus_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/frame_trace.h"
#include "link/link.h"
#include "link/link_settings.h"
#include "platform/clock.h"

namespace {

// A unit whose replies take this share of its wait or more is close to
// losing them: a busier bus or a longer reply tips it over.
constexpr double SHARE_CERCA_DE_LA_ESPERA = 0.8;

// The reply wait a frame sent on `e` is given, from the request going out:
// on Modbus TCP the pause after the write comes first.
double EsperaDeTrama(const Enlace& e, int enmarcado) {
    // The framing is tested before the port, so the second case is left with RTU frames carried
    // over TCP. A pause of 0.05 s and 10 steps of 0.1 s give an MBAP frame 1.05 s.
    const TiemposModbus& t = e.tiempos;
    if (enmarcado == TRAMA_MBAP) return t.pausaTrasEscrituraTCP + t.pasosModbusTCP * t.pasoEsperaTCP;
    if (e.ajustes.puerto >= PUERTO_TCP) return t.pasosRtuTCP * t.pasoEsperaTCP;
    return t.serieRespuesta;
}

// The unit address of a request frame: RTU from byte 0, MBAP from byte 6.
int UnidadDeTrama(const unsigned char* b, int largo, int enmarcado) {
    // A frame too short to hold the address gives -1: an MBAP frame needs at least 7 bytes.
    const int i = enmarcado == TRAMA_MBAP ? 6 : 0;
    return largo > i ? b[i] : -1;
}

void AlEnviar(ResumenBus& r, const unsigned char* b, int largo, int enmarcado) {
    // Set even when it is -1, so that the outcome of an unreadable frame is not booked on the unit
    // asked before it.
    r.unidadPedida = UnidadDeTrama(b, largo, enmarcado);
    if (r.unidadPedida < 0) return;
    EstadisticaUnidad& u = r.unidades[r.unidadPedida];
    ++u.pedidas;
    // Taken anew for each frame, so a changed wait setting counts from the next request.
    if (r.enlace) u.espera = EsperaDeTrama(*r.enlace, enmarcado);
    r.enviadaEn = Timer();
}

void Respondida(ResumenBus& r, EstadisticaUnidad& u) {
    // The clamp keeps a clock that steps back from adding a negative time.
    const double t = std::max(0.0, Timer() - r.enviadaEn);
    ++u.respuestas;
    u.suma += t;
    u.maximo = std::max(u.maximo, t);
    // The sum and the maximum cover all replies since the reset; this list drops its oldest time
    // when full, so the median and 95% figures follow recent replies.
    if (u.ultimos.size() >= RESUMEN_TIEMPOS_GUARDADOS) u.ultimos.erase(u.ultimos.begin());
    u.ultimos.push_back(t);
}

void AlJuzgar(ResumenBus& r, int resultado) {
    // Handled before the unit check because the loss belongs to the link and counts even when no
    // unit has been asked.
    if (resultado == RESULTADO_DISPOSITIVO_PERDIDO) {
        ++r.dispositivoPerdido;
        return;
    }
    if (r.unidadPedida < 0 || resultado == RESULTADO_SONDA) return;
    EstadisticaUnidad& u = r.unidades[r.unidadPedida];
    switch (resultado) {
    // An exception is also a reply: it counts in both figures and is timed, so excepciones never
    // exceeds respuestas.
    case RESULTADO_EXCEPCION: ++u.excepciones; [[fallthrough]];
    case RESULTADO_RESPUESTA:
    case RESULTADO_EN_PASO: Respondida(r, u); break;
    case RESULTADO_TIEMPO:
        ++u.tiempos;
        // Keeps the shortest wait that ran out, with 0.0 meaning none yet: time-outs at 1.0 s, 0.5
        // s and 2.0 s leave 0.5.
        if (u.espera > 0.0 && (u.esperaAgotada == 0.0 || u.espera < u.esperaAgotada)) u.esperaAgotada = u.espera;
        break;
    case RESULTADO_CRC: ++u.crc; break;
    case RESULTADO_AJENA: ++u.ajenas; break;
    default: break;
    }
}

// Nearest rank: the smallest time that `share` of the times do not exceed.
double Percentil(std::vector<double> v, double share) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // For 10 times, a share of 0.5 gives rank 5, the fifth smallest, and 0.95 gives 9.5, rounded
    // up to rank 10, the largest. The vector is a copy, so sorting leaves the caller's arrival
    // order alone.
    const auto rango = static_cast<std::size_t>(std::ceil(share * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rango, 1, v.size()) - 1];
}

long Ms(double s) { return std::lround(s * 1000.0); }

// A time in the table: whole milliseconds, tenths below 10 ms (a reply on
// loopback or a fast gateway takes well under one).
std::string TextoMs(double s) {
    // The limit lies where one decimal would round up to 10.0: 9.94 ms prints as "9.9", 9.96 ms as
    // "10".
    if (s >= 0.00995) return std::to_string(Ms(s));
    char texto[16];
    std::snprintf(texto, sizeof texto, "%.1f", s * 1000.0);
    return texto;
}

void Reemplazar(std::string& t, const std::string& marca, const std::string& valor) {
    // The search resumes after the inserted value, so a value containing the marker cannot loop.
    for (std::size_t p = t.find(marca); p != std::string::npos; p = t.find(marca, p + valor.size()))
        t.replace(p, marca.size(), valor);
}

// Damaged and foreign frames count as something seen; exceptions are already among the replies.
bool NadaVino(const EstadisticaUnidad& u) { return u.respuestas == 0 && u.crc == 0 && u.ajenas == 0; }

}  // namespace

// The advice texts are picked by position, so their order must stay that of the CONSEJO_ numbers.
const TextosResumenBus TEXTOS_RESUMEN_BUS{
    "unit", "asked", "answered", "median ms", "95% ms", "max ms", "time-outs", "CRC", "exceptions", "foreign",
    "nothing seen on the link yet",
    {
        "unit {unit} never answered: check its unit id, its address switch or its wiring",
        "no unit answered: check the link itself (port, baud rate and parity, or the framing on TCP)",
        "unit {unit}: CRC errors on every reply: check baud rate and parity, or the bus termination",
        "unit {unit}: CRC errors on {n} of {total} replies: check the bus termination and the cabling",
        "unit {unit} answers after {ms} ms on average; its wait is {wait} ms",
        "unit {unit} left {n} of {total} requests unanswered: check its wiring and the bus termination",
        "unit {unit} refused {n} of {total} requests with an exception: check that it is a KAVRO meter",
        "{n} replies matched no request while unit {unit} was asked: another device at its address, "
        "or replies later than their wait",
        "the serial device went away {n} times: check the adapter and its cable",
    },
};

void Pruv_ResumenBus_Observar(ResumenBus& r, Enlace& e) {
    // Leaving first keeps a second call from registering twice and counting each frame double.
    Pruv_ResumenBus_Dejar(r);
    r.enlace = &e;
    r.unidadPedida = -1;
    // The observers hold this address, so the summary must stay where it is until it leaves the
    // link.
    ResumenBus* p = &r;
    r.fichaTramas = Pruv_ObservarTramas(e.observadores, [p](int sentido, const unsigned char* b, int largo, int enmarcado) {
        if (sentido == TRAMA_ENVIADA) AlEnviar(*p, b, largo, enmarcado);
    });
    r.fichaResultados = Pruv_ObservarResultados(e.observadores, [p](int resultado) { AlJuzgar(*p, resultado); });
}

void Pruv_ResumenBus_Dejar(ResumenBus& r) {
    // Makes a repeated call harmless. The link must still exist here, since its observer list is
    // used.
    if (!r.enlace) return;
    Pruv_DejarDeObservar(r.enlace->observadores, r.fichaTramas);
    Pruv_DejarDeObservar(r.enlace->observadores, r.fichaResultados);
    r.enlace = nullptr;
    r.fichaTramas = r.fichaResultados = 0;
    r.unidadPedida = -1;
}

void Pruv_ResumenBus_Reiniciar(ResumenBus& r) {
    r.unidades.clear();
    r.dispositivoPerdido = 0;
    // Forgets the request under way; its late outcome would otherwise create a unit with a reply
    // but no request.
    r.unidadPedida = -1;
}

FigurasTiempo Pruv_FigurasTiempo(const EstadisticaUnidad& u) {
    FigurasTiempo f;
    if (u.respuestas == 0) return f;
    f.mediana = Percentil(u.ultimos, 0.5);
    f.percentil95 = Percentil(u.ultimos, 0.95);
    f.maximo = u.maximo;
    f.media = u.suma / static_cast<double>(u.respuestas);
    return f;
}

std::vector<Consejo> Pruv_ConsejosBus(const ResumenBus& r) {
    std::vector<Consejo> c;
    const bool nadaEnNinguna = std::all_of(r.unidades.begin(), r.unidades.end(), [](const auto& p) { return NadaVino(p.second); });
    // One silent unit points to that unit, two or more to the link. The size test also covers an
    // empty summary, for which all_of is true.
    if (r.unidades.size() >= 2 && nadaEnNinguna) c.push_back({CONSEJO_NADA_RESPONDE, -1, 0, 0, 0.0, 0.0});
    if (r.dispositivoPerdido > 0) c.push_back({CONSEJO_DISPOSITIVO, -1, r.dispositivoPerdido, 0, 0.0, 0.0});
    for (const auto& [unidad, u] : r.unidades) {
        // A time-out is required, so a first request still waiting for its reply raises no advice.
        if (u.pedidas > 0 && NadaVino(u) && u.tiempos > 0) c.push_back({CONSEJO_NUNCA_RESPONDE, unidad, u.tiempos, u.pedidas});
        // Without a single good reply the CRC advice is the "every reply" one; 2 bad and 8 good
        // replies give "2 of 10" instead.
        if (u.crc > 0 && u.respuestas == 0) c.push_back({CONSEJO_CRC_SIEMPRE, unidad, u.crc, u.crc});
        else if (u.crc > 0) c.push_back({CONSEJO_CRC_A_VECES, unidad, u.crc, u.crc + u.respuestas});
        if (u.respuestas > 0) {
            const double media = u.suma / static_cast<double>(u.respuestas);
            // A unit that let a wait run out and answers in about that time
            // or more is slow, not silent; one that never did is warned of
            // when it comes close to its wait.
            const double espera = u.esperaAgotada > 0.0 ? u.esperaAgotada : u.espera;
            // With a wait of 0.5 s the limit is 0.4 s: a mean of 0.42 s is reported as slow, while
            // a mean of 0.1 s with some time-outs is reported as requests left unanswered.
            if (espera > 0.0 && media >= SHARE_CERCA_DE_LA_ESPERA * espera)
                c.push_back({CONSEJO_LENTA, unidad, u.respuestas, u.pedidas, media, espera});
            else if (u.tiempos > 0)
                c.push_back({CONSEJO_A_VECES_CALLA, unidad, u.tiempos, u.pedidas});
        }
        // Measured against replies, not requests, as each exception was counted as a reply.
        if (u.excepciones > 0) c.push_back({CONSEJO_EXCEPCIONES, unidad, u.excepciones, u.respuestas});
        if (u.ajenas > 0) c.push_back({CONSEJO_AJENAS, unidad, u.ajenas, u.pedidas});
    }
    return c;
}

std::string Pruv_TextoConsejo(const Consejo& c, const TextosResumenBus& t) {
    // A type out of range takes the nearest valid text instead of reading past the array.
    const int tipo = std::clamp(c.tipo, 0, static_cast<int>(CONSEJO_DISPOSITIVO));
    std::string texto = t.consejos[tipo] ? t.consejos[tipo] : "";
    Reemplazar(texto, "{unit}", std::to_string(c.unidad));
    Reemplazar(texto, "{n}", std::to_string(c.cuantas));
    Reemplazar(texto, "{total}", std::to_string(c.total));
    Reemplazar(texto, "{ms}", std::to_string(Ms(c.tiempo)));
    Reemplazar(texto, "{wait}", std::to_string(Ms(c.espera)));
    return texto;
}

std::string Pruv_TextoResumenBus(const ResumenBus& r, const TextosResumenBus& t) {
    if (r.unidades.empty() && r.dispositivoPerdido == 0) return std::string(t.ninguna) + "\n";
    // The columns must keep the order and number of the cells pushed for each unit below, as the
    // widths are sized from this header.
    const std::vector<std::string> cabecera{t.unidad,       t.pedidas, t.respuestas, t.mediana,     t.percentil95,
                                            t.maximo,       t.tiempos, t.crc,        t.excepciones, t.ajenas};
    std::vector<std::vector<std::string>> filas{cabecera};
    for (const auto& [unidad, u] : r.unidades) {
        const FigurasTiempo f = Pruv_FigurasTiempo(u);
        const bool respondio = u.respuestas > 0;
        // A unit without replies shows a dash, not a zero that would look like a measured time.
        const auto ms = [respondio](double s) { return respondio ? TextoMs(s) : std::string("-"); };
        filas.push_back({std::to_string(unidad), std::to_string(u.pedidas), std::to_string(u.respuestas), ms(f.mediana),
                         ms(f.percentil95), ms(f.maximo), std::to_string(u.tiempos), std::to_string(u.crc),
                         std::to_string(u.excepciones), std::to_string(u.ajenas)});
    }
    std::vector<std::size_t> ancho(cabecera.size(), 0);
    for (const auto& fila : filas)
        for (std::size_t i = 0; i < fila.size(); ++i) ancho[i] = std::max(ancho[i], fila[i].size());
    std::string texto;
    for (const auto& fila : filas) {
        std::string linea;
        // The unit left-aligned like its header, the figures to the right.
        for (std::size_t i = 0; i < fila.size(); ++i) {
            // Widths count bytes, which equal characters in a single-byte encoding such as
            // Windows-1252.
            const std::string relleno(ancho[i] - fila[i].size(), ' ');
            linea += i == 0 ? fila[i] + relleno : "  " + relleno + fila[i];
        }
        texto += linea + "\n";
    }
    const std::vector<Consejo> consejos = Pruv_ConsejosBus(r);
    // The blank line appears only when advice follows the table.
    if (!consejos.empty()) texto += "\n";
    for (const Consejo& c : consejos) texto += Pruv_TextoConsejo(c, t) + "\n";
    return texto;
}
