/*
 * Runs the circuit check window as a small state machine stepped by one timer. Start moves the
 * phase from Parada to Config; the next tick reads the meter's configuration and moves on to
 * Leyendo, where ticks take one read at a time until the set is complete or the operator stops it.
 * After a read, Evaluar recomputes the verdicts and MostrarGrafica redraws the chart from the
 * stored reads. The callbacks share one VentanaComprobacion through its address, so that object
 * must stay where it is while the panel exists.
 */
#include "screens/commissioning_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "commission/verdict.h"
#include "link/link.h"
#include "link/link_state.h"
#include "meter/config_file.h"
#include "meter/config_transfer.h"
#include "meter/failure_text.h"
#include "platform/clock.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/whole_file.h"

using kavro::Marca;
using kavro::Veredicto;

namespace {

// The durations offered, in seconds; the check's own default is chosen.
constexpr int DURACIONES[] = {10, 30, 60, 120, 300, 600};

// The window's layout, in pixels.
constexpr int ANCHO = 1040, ALTO = 720;
constexpr int MARGEN = 12, HUECO = 8, ALTO_CAMPO = 26, ALTO_BOTON = 30, ALTO_ROTULO = 18;
// The table starts just below the progress text: that text begins at 12 + 18 + 26 + 8 + 4 = 68 and
// is 38 high, so it ends at 106.
constexpr int ARRIBA_TABLA = 112, ALTO_TABLA = 320;
constexpr int ANCHO_IZQUIERDA = 380;  // the mark and the failed reads, beside the chart

// A read due this soon is taken at once rather than after another tick.
constexpr double ESPERA_MINIMA = 0.001;  // s

// `datos` must be the address given to InstallCtrlCallback, which in Construir and Boton is that
// of the window's state.
VentanaComprobacion& De(void* datos) { return *static_cast<VentanaComprobacion*>(datos); }

std::string Con(const char* plantilla, const std::vector<std::string>& valores) {
    return TextoConMarcas(plantilla != nullptr ? plantilla : "", valores);
}

// Rounded down, so 59.9 s shows as 59 and a check does not appear complete before it is.
std::string Segundos(double s) { return kavro::Fijo(std::floor(s), 0); }

// Counts the circuits by verdict, using the enumerator as index, so the template's four counts
// follow the order of Veredicto. It reads the stored result, so Evaluar has to run first whenever
// reads or marks have changed.
std::string Resultado(const VentanaComprobacion& v) {
    const kavro::ResultadoComprobacion& r = v.informe.resultado;
    int cuenta[4] = {};
    for (const kavro::EvaluacionCircuito& e : r.circuitos) ++cuenta[static_cast<int>(e.veredicto)];
    const TextosComprobacion& t = v.textos;
    return Con(t.resultado, {kavro::ComprobacionAprobada(r) ? t.aprobada : t.noAprobada, std::to_string(cuenta[0]),
                             std::to_string(cuenta[1]), std::to_string(cuenta[2]), std::to_string(cuenta[3])});
}

void Decir(const VentanaComprobacion& v, const std::string& texto) { SetCtrlVal(v.panel, v.progreso, texto.c_str()); }

// Start, the duration and Save while nothing is under way; Stop while it is.
void Botones(const VentanaComprobacion& v) {
    // Reading the configuration counts as under way too, so Stop works from the moment Start is
    // accepted. Callers set the phase before calling this.
    const bool enCurso = v.fase != FaseComprobacion::Parada;
    SetCtrlAttribute(v.panel, v.empezar, ATTR_DIMMED, enCurso ? 1 : 0);
    SetCtrlAttribute(v.panel, v.duracion, ATTR_DIMMED, enCurso ? 1 : 0);
    SetCtrlAttribute(v.panel, v.parar, ATTR_DIMMED, enCurso ? 0 : 1);
    // The condition groups as (under way or no reads): Save also stays dimmed at rest until there
    // is a read to save.
    SetCtrlAttribute(v.panel, v.guardar, ATTR_DIMMED, enCurso || v.toma.lecturas.empty() ? 1 : 0);
}

// Arms the timer for one step. AlTick switches it off on arrival, so a step that wants another
// must call this again. A wait of zero or less is raised to the minimum interval, and the reset
// makes the wait count from now.
void Programar(const VentanaComprobacion& v, double segundos) {
    SetCtrlAttribute(v.panel, v.reloj, ATTR_INTERVAL, std::max(segundos, ESPERA_MINIMA));
    ResetTimer(v.panel, v.reloj);
    SetCtrlAttribute(v.panel, v.reloj, ATTR_ENABLED, 1);
}

// Rebuilds the chart from the stored reads instead of adding the newest point, so the same code
// serves a new read, another chosen circuit and an empty window.
void MostrarGrafica(VentanaComprobacion& v) {
    const TextosComprobacion& t = v.textos;
    SetCtrlVal(v.panel, v.rotuloGrafica, Con(t.lecturasDe, {std::to_string(v.circuito)}).c_str());
    SetCtrlVal(v.panel, v.rotuloMarca, Con(t.marcaDe, {std::to_string(v.circuito)}).c_str());
    // The ring's item values are the mark's enumerators 0 to 2, as Construir inserts them, so the
    // stored mark is set directly.
    SetCtrlVal(v.panel, v.marca, static_cast<int>(v.informe.marcas[static_cast<std::size_t>(v.circuito - 1)]));
    UI_ChartClear(v.panel, v.grafica);
    const int corriente = UI_ChartAddSeries(v.panel, v.grafica, t.corriente, "A");
    const int potencia = UI_ChartAddSeries(v.panel, v.grafica, t.potencia, "kW");
    std::vector<double> horas, amperios, kilovatios;
    // Circuits are numbered from 1, the arrays from 0.
    const auto k = static_cast<std::size_t>(v.circuito - 1);
    for (const kavro::LecturaCircuitos& l : v.toma.lecturas) {
        // A read stores its offset from the start; the chart takes absolute seconds. A start at
        // 1000 and an offset of 2.5 give 1002.5.
        horas.push_back(v.inicioEpoca + l.segundos);
        // A failed read is a gap in the lines, never a value.
        const double nada = std::numeric_limits<double>::quiet_NaN();
        amperios.push_back(l.resultado == 1 ? l.corriente[k] : nada);
        kilovatios.push_back(l.resultado == 1 ? l.potencia[k] : nada);
    }
    const int n = static_cast<int>(horas.size());
    UI_ChartAppend(v.panel, v.grafica, corriente, horas.data(), amperios.data(), n);
    UI_ChartAppend(v.panel, v.grafica, potencia, horas.data(), kilovatios.data(), n);
}

// The verdicts again from the reads so far and the marks as they are now.
void Evaluar(VentanaComprobacion& v) {
    kavro::InformeComprobacion& inf = v.informe;
    // Before the first read there is nothing to judge: the stored result is left alone, and the
    // rows below do not look at it but show just number and mark.
    if (!v.toma.lecturas.empty())
        inf.resultado = kavro::EvaluarCircuitos(v.toma.lecturas, kavro::CorrientesNominales(inf.config), inf.marcas, inf.umbrales);
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        const auto k = static_cast<std::size_t>(c - 1);
        const FilaComprobacion fila = v.toma.lecturas.empty()
                                          ? FilaSinLecturas(c, inf.marcas[k], v.textos.palabras)
                                          : FilaEvaluada(inf.resultado.circuitos[k], v.textos.palabras, inf.umbrales);
        // The pointers lead into the strings of `fila`, which therefore has to live until the row
        // has been set.
        const char* celdas[COLUMNAS_COMPROBACION];
        for (std::size_t i = 0; i < fila.size(); ++i) celdas[i] = fila[i].c_str();
        UI_ListSetRow(v.panel, v.tabla, c - 1, celdas, COLUMNAS_COMPROBACION);
        const int color = v.toma.lecturas.empty() ? -1 : ColorVeredicto(inf.resultado.circuitos[k].veredicto);
        // The row call counts from 0, but the cell's point is column then row, both from 1. For
        // circuit 5 the row index is 4 and the verdict cell is (3, 5).
        UI_ListSetCellColor(v.panel, v.tabla, MakePoint(COL_VEREDICTO + 1, c), color);
    }
}

std::string Zona(std::chrono::system_clock::time_point t) {
    const std::tm tm = HoraLocal(std::chrono::system_clock::to_time_t(t));
    char buf[64];
    // strftime returns 0 when the name is empty or does not fit, and the buffer's contents cannot
    // then be relied on.
    return std::strftime(buf, sizeof buf, "%Z", &tm) > 0 ? buf : "";
}

// The common end of a check: reads complete, configuration unreadable, or Stop pressed. The old
// phase is kept aside because Botones needs the new one, while the message depends on where the
// check was.
void Terminar(VentanaComprobacion& v, bool porElOperador) {
    SetCtrlAttribute(v.panel, v.reloj, ATTR_ENABLED, 0);
    const FaseComprobacion antes = v.fase;
    v.fase = FaseComprobacion::Parada;
    Botones(v);
    // Stopped before any read, so there is no result to report. LeerConfiguracion writes its
    // failure message after this call, or it would be wiped here.
    if (antes == FaseComprobacion::Config) {
        Decir(v, "");
        return;
    }
    const kavro::ProgresoComprobacion& p = v.toma.progreso;
    const TextosComprobacion& t = v.textos;
    // Capped at the planned duration: a stop at 61.2 s of a 60 s check is reported as 60.
    const double hasta = std::min(Timer() - v.toma.inicio, v.toma.ajustes.duracion);
    // Zero or more is the second at which the operator stopped; -1 means the check was not stopped
    // by hand. AlMarcar chooses its message by this sign.
    v.informe.detenida = porElOperador ? hasta : -1;
    if (porElOperador) {
        Decir(v, Con(t.detenida, {Segundos(hasta), Segundos(v.toma.ajustes.duracion), std::to_string(p.lecturas),
                                  std::to_string(p.fallidas), Resultado(v)}));
    } else {
        Decir(v, Con(t.terminada, {std::to_string(p.lecturas), std::to_string(p.fallidas), Resultado(v)}));
    }
}

// The rated currents first: without them nothing can be judged.
void LeerConfiguracion(VentanaComprobacion& v) {
    kavro::InformeComprobacion& inf = v.informe;
    if (kavro::LeerConfigMedidor(*v.enlace, inf.config) != 1) {
        // The reason is fetched before anything else happens, and shown after Terminar has cleared
        // the progress line.
        const std::string porque = kavro::TextoUltimoFallo(*v.enlace);
        Terminar(v, false);
        Decir(v, Con(v.textos.configFallida, {porque}));
        return;
    }
    // One reading of the clock serves the report's start, its time zone and the chart's origin, so
    // they agree.
    const auto ahora = std::chrono::system_clock::now();
    inf.inicio = MarcaTiempo(ahora);
    inf.zona = Zona(ahora);
    inf.unidad = v.enlace->ajustes.identidad;
    inf.enlace = Pruv_TextoAjustes(v.enlace->ajustes);
    // The header uses the start, unit and link text, so those three fields must be filled in
    // first.
    inf.archivoConfig = kavro::EscribirArchivoConfig(inf.config, kavro::CabeceraArchivoConfig(inf.inicio, inf.unidad, inf.enlace));
    inf.detenida = -1;
    int segundos = 0;
    GetCtrlVal(v.panel, v.duracion, &segundos);
    kavro::AjustesLecturas ajustes;
    // If the ring yields no positive number, the default duration of AjustesLecturas stands.
    if (segundos > 0) ajustes.duracion = segundos;
    inf.duracion = ajustes.duracion;
    // Starts an empty set of reads; the Evaluar below then puts the table back to number and mark.
    v.toma = kavro::EmpezarLecturas(ajustes);
    v.inicioEpoca = std::chrono::duration<double>(ahora.time_since_epoch()).count();
    // Set before the timer is armed, so that the next tick goes to Leer and not back here.
    v.fase = FaseComprobacion::Leyendo;
    SetCtrlVal(v.panel, v.fallidas, "");
    Evaluar(v);
    MostrarGrafica(v);
    Decir(v, Con(v.textos.progreso, {"0", Segundos(ajustes.duracion), "0", "0"}));
    Programar(v, 0);
}

// One step of the reading phase: finish if the set is complete, wait if the next read is not due,
// otherwise take one read, show it and arm the timer for the next.
void Leer(VentanaComprobacion& v) {
    if (kavro::LecturasTerminadas(v.toma)) return Terminar(v, false);
    // A tick that comes early just waits out the remainder: with 0.4 s left the timer is set to
    // 0.4 s. A remainder of a millisecond or less is not worth another tick.
    if (kavro::EsperaHastaLectura(v.toma) > ESPERA_MINIMA) return Programar(v, kavro::EsperaHastaLectura(v.toma));
    kavro::TomarUnaLectura(v.toma, kavro::LectorDelEnlace(*v.enlace));
    // A reference into the vector, valid only until another read is added or the set is replaced.
    const kavro::LecturaCircuitos& l = v.toma.lecturas.back();
    // A failed read stays in the set and is also listed with its time and reason; the check goes
    // on.
    if (l.resultado != 1) {
        // Takes the time of day out of a stamp shaped like YYYY-MM-DD HH:MM:SS, where it begins at
        // position 11 and is 8 long. Anything shorter than 19 characters is shown whole.
        const std::string hora = l.hora.size() >= 19 ? l.hora.substr(11, 8) : l.hora;
        UI_TextBoxAppend(v.panel, v.fallidas,
                         Con(v.textos.fallida, {hora, kavro::Fijo(l.segundos, 1), Utf8ToCp1252(l.fallo)}).c_str());
    }
    Evaluar(v);
    MostrarGrafica(v);
    const kavro::ProgresoComprobacion& p = v.toma.progreso;
    Decir(v, Con(v.textos.progreso, {Segundos(p.transcurrido), Segundos(p.duracion), std::to_string(p.lecturas),
                                     std::to_string(p.fallidas)}));
    // Asked again after the read, so that a completed set ends now and not one tick later.
    if (kavro::LecturasTerminadas(v.toma)) return Terminar(v, false);
    Programar(v, kavro::EsperaHastaLectura(v.toma));
}

int AlTick(int, int, int event, void* datos, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    VentanaComprobacion& v = De(datos);
    // The timer is off while a step runs, so a slow read cannot be entered again by the next tick.
    // The step turns it back on through Programar if there is more to do.
    SetCtrlAttribute(v.panel, v.reloj, ATTR_ENABLED, 0);
    // In Parada neither branch applies, so a late tick does nothing further.
    if (v.fase == FaseComprobacion::Config) LeerConfiguracion(v);
    else if (v.fase == FaseComprobacion::Leyendo) Leer(v);
    return 0;
}

int AlEmpezar(int, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    VentanaComprobacion& v = De(datos);
    // A repeated press while a check is under way must not throw away its reads.
    if (v.fase != FaseComprobacion::Parada) return 0;
    if (!Pruv_Estado_Enlace(*v.enlace).abierto) {
        Decir(v, v.textos.enlaceApagado);
        return 0;
    }
    v.fase = FaseComprobacion::Config;
    // The earlier reads go now, so if the configuration cannot be read Save stays dimmed and old
    // reads are not offered as the new check's.
    v.toma = kavro::TomaDeLecturas{};
    Botones(v);
    Decir(v, v.textos.leyendoConfig);
    // At the next tick, once the window shows what it is doing.
    Programar(v, 0);
    return 0;
}

int AlParar(int, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    VentanaComprobacion& v = De(datos);
    // Covers both the configuration and the reading phase; Terminar tells them apart.
    if (v.fase != FaseComprobacion::Parada) Terminar(v, true);
    return 0;
}

int AlElegirCircuito(int panel, int control, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    VentanaComprobacion& v = De(datos);
    int fila = -1;
    // With no row chosen or one out of range the current circuit stays, which keeps v.circuito
    // between 1 and CIRCUITOS, as the array indexes need.
    if (GetCtrlVal(panel, control, &fila) < 0 || fila < 0 || fila >= kavro::CIRCUITOS) return 0;
    v.circuito = fila + 1;
    MostrarGrafica(v);
    return 0;
}

int AlMarcar(int panel, int control, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    VentanaComprobacion& v = De(datos);
    int marca = 0;
    GetCtrlVal(panel, control, &marca);
    // Clamped so that the cast yields one of the three marks, even if the ring could not be read
    // and `marca` is still 0.
    v.informe.marcas[static_cast<std::size_t>(v.circuito - 1)] = static_cast<Marca>(std::clamp(marca, 0, 2));
    // Marks may change during a check as well; the reads already taken are judged again at once.
    Evaluar(v);
    if (v.fase == FaseComprobacion::Parada && !v.toma.lecturas.empty()) {
        // The result line follows the verdicts the marks changed.
        const kavro::ProgresoComprobacion& p = v.toma.progreso;
        const TextosComprobacion& t = v.textos;
        // Repeats the message Terminar chose, with the stop time it stored, since the clock has
        // moved on.
        if (v.informe.detenida >= 0)
            Decir(v, Con(t.detenida, {Segundos(v.informe.detenida), Segundos(v.toma.ajustes.duracion),
                                      std::to_string(p.lecturas), std::to_string(p.fallidas), Resultado(v)}));
        else
            Decir(v, Con(t.terminada, {std::to_string(p.lecturas), std::to_string(p.fallidas), Resultado(v)}));
    }
    return 0;
}

// The buffer starts empty, so a field that cannot be read gives an empty string. At most 4095
// bytes fit beside the terminator.
std::string Campo(int panel, int control) {
    char texto[4096] = "";
    GetCtrlVal(panel, control, texto, sizeof texto);
    return texto;
}

// "site.html" -> "site.csv"; another name gets ".csv" added.
std::string RutaLecturas(const std::string& informe) {
    // The comparison is by exact case: "site.Html" matches none of these and becomes
    // "site.Html.csv". A name that is nothing but the extension is not stripped either.
    for (const char* extension : {".html", ".htm", ".HTML", ".HTM"}) {
        const std::string e = extension;
        if (informe.size() > e.size() && informe.compare(informe.size() - e.size(), e.size(), e) == 0)
            return informe.substr(0, informe.size() - e.size()) + ".csv";
    }
    return informe + ".csv";
}

int AlGuardar(int panel, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    VentanaComprobacion& v = De(datos);
    // Checked here as well as by the dimmed button, because the report needs reads that are no
    // longer changing.
    if (v.fase != FaseComprobacion::Parada || v.toma.lecturas.empty()) return 0;
    char ruta[1024] = "";
    // The button's caption doubles as the dialog's title, without its trailing dots or the single
    // ellipsis character of Windows-1252.
    std::string titulo = v.textos.guardar;
    while (!titulo.empty() && (titulo.back() == '\x85' || titulo.back() == '.')) titulo.pop_back();
    if (FileSelectPopup("commissioning.html", "HTML (*.html)", titulo.c_str(), 1, ruta, sizeof ruta) != 1) return 0;
    kavro::InformeComprobacion& inf = v.informe;
    // The fields hold UTF-8, as the report does.
    inf.sitio = Campo(panel, v.sitio);
    inf.notas = Campo(panel, v.notas);
    // The report carries its own copy of the reads, which must be in place before both texts are
    // made from it.
    inf.lecturas = v.toma.lecturas;
    const std::string html = ruta, csv = RutaLecturas(ruta);
    // Each file is written whole or not at all (platform/whole_file.h).
    for (const auto& [archivo, texto] : {std::pair{csv, kavro::LecturasCsv(inf.lecturas)}, std::pair{html, kavro::InformeHtml(inf)}}) {
        std::string porque;
        // The readings are written before the report. If they fail the report is not attempted; if
        // the report fails, the new readings file remains.
        if (EscribirArchivoEntero(archivo, texto, porque) != 1) {
            // Path and reason are converted from UTF-8 for display, while the files are written
            // under the unconverted path.
            MessagePopup(v.textos.error, Con(v.textos.noGuardado, {Utf8ToCp1252(archivo), Utf8ToCp1252(porque)}).c_str());
            return 0;
        }
    }
    Decir(v, Con(v.textos.guardado, {Utf8ToCp1252(html), Utf8ToCp1252(csv)}));
    return 0;
}

int AlCerrar(int, int, int event, void* datos, int, int) {
    // This discards the panel the button belongs to, so no control may be touched afterwards.
    if (event == EVENT_COMMIT) Comprobacion_Cerrar(De(datos));
    return 0;
}

// Reads back the width a control has once created, so neighbours can be placed beside captions
// whose length varies with the language.
int Ancho(int panel, int control) {
    int ancho = 0;
    GetCtrlAttribute(panel, control, ATTR_WIDTH, &ancho);
    return ancho;
}

// `ancla` combines the ANCHOR_ flags; 0 sets none of them.
void Medidas(int panel, int control, int ancho, int alto, int ancla) {
    SetCtrlAttribute(panel, control, ATTR_WIDTH, ancho);
    SetCtrlAttribute(panel, control, ATTR_HEIGHT, alto);
    SetCtrlAttribute(panel, control, ATTR_ANCHOR, ancla);
}

// The automation name is a fixed English word, independent of the translated caption.
int Control(int panel, int estilo, const char* rotulo, const char* nombre, int arriba, int izquierda) {
    const int c = NewCtrl(panel, estilo, rotulo, arriba, izquierda);
    SetCtrlAttribute(panel, c, ATTR_AUTOMATION_NAME, nombre);
    return c;
}

int Boton(VentanaComprobacion& v, const char* rotulo, const char* nombre, int arriba, int izquierda, CtrlCallbackPtr alPulsar) {
    const int b = Control(v.panel, CTRL_COMMAND_BUTTON, rotulo, nombre, arriba, izquierda);
    // Passes the window's state as callback data, which De turns back into a reference.
    InstallCtrlCallback(v.panel, b, alPulsar, &v);
    return b;
}

// Creates the controls and stores their numbers in `v`, where the other functions look for them.
// It fills in no results: Evaluar, MostrarGrafica and Botones must follow.
void Construir(VentanaComprobacion& v) {
    const int panel = v.panel;
    const TextosComprobacion& t = v.textos;

    // Site, duration, Start and Stop along the top, labels above the fields.
    constexpr int ARRIBA_CAMPOS = MARGEN + ALTO_ROTULO;
    NewCtrl(panel, CTRL_TEXT_MSG, t.sitio, MARGEN, MARGEN);
    v.sitio = Control(panel, CTRL_STRING, "", "site", ARRIBA_CAMPOS, MARGEN);
    SetCtrlAttribute(panel, v.sitio, ATTR_UTF8, 1);
    Medidas(panel, v.sitio, 420, ALTO_CAMPO, 0);
    // `izquierda` walks along the top row: 12 + 420 + 16 = 448 for the duration, then 448 + 110 +
    // 16 = 574 for Start.
    int izquierda = MARGEN + 420 + 2 * HUECO;
    NewCtrl(panel, CTRL_TEXT_MSG, t.duracion, MARGEN, izquierda);
    v.duracion = Control(panel, CTRL_RING, "", "duration", ARRIBA_CAMPOS, izquierda);
    // The item's value is the number of seconds itself, which LeerConfiguracion reads back without
    // a lookup.
    for (const int s : DURACIONES) InsertListItem(panel, v.duracion, -1, (std::to_string(s) + " s").c_str(), s);
    SetCtrlVal(panel, v.duracion, static_cast<int>(kavro::DURACION_COMPROBACION));
    Medidas(panel, v.duracion, 110, ALTO_CAMPO, 0);
    izquierda += 110 + 2 * HUECO;
    v.empezar = Boton(v, t.empezar, "start", ARRIBA_CAMPOS - 2, izquierda, AlEmpezar);
    izquierda += Ancho(panel, v.empezar) + HUECO;
    v.parar = Boton(v, t.parar, "stop", ARRIBA_CAMPOS - 2, izquierda, AlParar);

    v.progreso = Control(panel, CTRL_TEXT_MSG, "", "progress", ARRIBA_CAMPOS + ALTO_CAMPO + HUECO + 4, MARGEN);
    // Two lines: a stopped check says so at length.
    Medidas(panel, v.progreso, ANCHO - 2 * MARGEN, 2 * ALTO_ROTULO + 2, ANCHOR_GROWS_WIDE);

    v.tabla = Control(panel, CTRL_LIST, "", "circuits", ARRIBA_TABLA, MARGEN);
    UI_ListSetColumns(panel, v.tabla, t.columnas.data(), COLUMNAS_COMPROBACION);
    // The rows are created empty, one per circuit, because Evaluar only overwrites rows that
    // exist.
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) UI_ListAddRow(panel, v.tabla, nullptr, 0);
    InstallCtrlCallback(panel, v.tabla, AlElegirCircuito, &v);
    Medidas(panel, v.tabla, ANCHO - 2 * MARGEN, ALTO_TABLA, ANCHOR_GROWS_WIDE | ANCHOR_GROWS_TALL);

    // Below the table: the selected circuit's mark and the failed reads on
    // the left, its readings on the right.
    const int arribaAbajo = ARRIBA_TABLA + ALTO_TABLA + HUECO;
    const int abajo = ANCHOR_MOVES_DOWN;
    v.rotuloMarca = Control(panel, CTRL_TEXT_MSG, "", "markLabel", arribaAbajo, MARGEN);
    Medidas(panel, v.rotuloMarca, ANCHO_IZQUIERDA, ALTO_ROTULO, abajo);
    v.marca = Control(panel, CTRL_RING, "", "mark", arribaAbajo + ALTO_ROTULO, MARGEN);
    for (int m = 0; m < 3; ++m) InsertListItem(panel, v.marca, -1, t.palabras.marcas[static_cast<std::size_t>(m)], m);
    InstallCtrlCallback(panel, v.marca, AlMarcar, &v);
    Medidas(panel, v.marca, ANCHO_IZQUIERDA, ALTO_CAMPO, abajo);
    const int arribaFallidas = arribaAbajo + ALTO_ROTULO + ALTO_CAMPO + HUECO;
    SetCtrlAttribute(panel, NewCtrl(panel, CTRL_TEXT_MSG, t.fallidasTitulo, arribaFallidas, MARGEN), ATTR_ANCHOR, abajo);
    v.fallidas = Control(panel, CTRL_TEXT_BOX, "", "failedReads", arribaFallidas + ALTO_ROTULO, MARGEN);
    // What is left between the chart's label and the notes: 720 - 440 - 18 - 68 - 18 - 12 - 8 =
    // 156 pixels.
    const int altoGrafica = ALTO - arribaAbajo - ALTO_ROTULO - 2 * (ALTO_CAMPO + HUECO) - ALTO_ROTULO - MARGEN - HUECO;
    // Makes the failed reads end level with the chart: 440 + 18 + 156 - 492 - 18 = 104, and both
    // end at 614, above the notes at 644.
    const int altoFallidas = arribaAbajo + ALTO_ROTULO + altoGrafica - arribaFallidas - ALTO_ROTULO;
    Medidas(panel, v.fallidas, ANCHO_IZQUIERDA, altoFallidas, abajo);
    const int izquierdaGrafica = MARGEN + ANCHO_IZQUIERDA + 2 * HUECO;
    v.rotuloGrafica = Control(panel, CTRL_TEXT_MSG, "", "readingsLabel", arribaAbajo, izquierdaGrafica);
    Medidas(panel, v.rotuloGrafica, ANCHO - MARGEN - izquierdaGrafica, ALTO_ROTULO, abajo);
    v.grafica = Control(panel, CTRL_CHART, "", "readings", arribaAbajo + ALTO_ROTULO, izquierdaGrafica);
    Medidas(panel, v.grafica, ANCHO - MARGEN - izquierdaGrafica, altoGrafica, abajo | ANCHOR_GROWS_WIDE);

    // Notes, then Save and Close along the bottom.
    const int arribaBotones = ALTO - MARGEN - ALTO_BOTON;
    const int arribaNotas = arribaBotones - HUECO - ALTO_CAMPO;
    const int rotuloNotas = NewCtrl(panel, CTRL_TEXT_MSG, t.notas, arribaNotas + 5, MARGEN);
    SetCtrlAttribute(panel, rotuloNotas, ATTR_ANCHOR, abajo);
    // The field starts after the label's real width and takes the rest of the line.
    const int izquierdaNotas = MARGEN + Ancho(panel, rotuloNotas) + HUECO;
    v.notas = Control(panel, CTRL_STRING, "", "notes", arribaNotas, izquierdaNotas);
    SetCtrlAttribute(panel, v.notas, ATTR_UTF8, 1);
    Medidas(panel, v.notas, ANCHO - MARGEN - izquierdaNotas, ALTO_CAMPO, abajo | ANCHOR_GROWS_WIDE);
    v.guardar = Boton(v, t.guardar, "save", arribaBotones, MARGEN, AlGuardar);
    SetCtrlAttribute(panel, v.guardar, ATTR_ANCHOR, abajo);
    const int cerrar = Boton(v, t.cerrar, "close", arribaBotones, 0, AlCerrar);
    // The width is known only after creation, so Close is made at the left and then moved against
    // the right margin.
    SetCtrlAttribute(panel, cerrar, ATTR_LEFT, ANCHO - MARGEN - Ancho(panel, cerrar));
    SetCtrlAttribute(panel, cerrar, ATTR_ANCHOR, abajo | ANCHOR_MOVES_RIGHT);
    // The close box and Escape press Close.
    SetPanelAttribute(panel, ATTR_CLOSE_CTRL, cerrar);
    SetPanelAttribute(panel, ATTR_SIZABLE, 1);

    // If it ticks before a check has begun, AlTick just switches it off, because the phase is
    // Parada.
    v.reloj = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(panel, v.reloj, AlTick, &v);
}

}  // namespace

int Comprobacion_Abrir(VentanaComprobacion& v, const TextosComprobacion& t, Enlace& enlace) {
    v.enlace = &enlace;
    // An open window is brought up again with its reads and marks kept; it takes the new link, but
    // not the new texts.
    if (v.panel > 0) return DisplayPanel(v.panel) < 0 ? -1 : 1;
    const int panel = NewPanel(0, t.titulo, VAL_AUTO_CENTER, VAL_AUTO_CENTER, ALTO, ANCHO);
    if (panel < 0) return -1;
    v.panel = panel;
    // Copied before Construir uses them. The words in `palabras` are pointers, so the strings
    // themselves must outlive the window.
    v.textos = t;
    v.fase = FaseComprobacion::Parada;
    // The state may still hold an earlier window's check, so reads, report and marks start afresh.
    v.toma = kavro::TomaDeLecturas{};
    v.informe = kavro::InformeComprobacion{};
    v.informe.marcas.fill(Marca::Consumo);
    v.circuito = 1;
    SetPanelAttribute(panel, ATTR_AUTOMATION_NAME, "commissioningWindow");
    Construir(v);
    Evaluar(v);
    MostrarGrafica(v);
    Botones(v);
    DisplayPanel(panel);
    return 1;
}

void Comprobacion_Cerrar(VentanaComprobacion& v) {
    // Closing a window that is not open does nothing, so a second call is harmless.
    if (v.panel <= 0) return;
    DiscardPanel(v.panel);
    // Zero marks the window as closed, and Comprobacion_Abrir then builds a new one. The reads
    // stay in `v` until that happens.
    v.panel = 0;
    v.fase = FaseComprobacion::Parada;
}
