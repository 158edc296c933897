// The commissioning window: the commissioning check (commission/) over a
// link, for a chosen time, with the 33 circuits' verdicts in a table that
// fills in as the reads come, each circuit's readings over the check on a
// chart, the operator's marks, site and notes, and the report saved as HTML
// with the CSV of every read.
//
// The reads run from the window's timer, one read (four transactions) per
// tick, so that between two reads the operator's clicks are served (Stop among
// them) and every other window goes on; inside a read the link's waits keep
// the windows painted (platform/live_wait.h). Not modal.
#pragma once

#include <array>
#include <string>

#include "commission/report.h"
#include "commission/run.h"
#include "screens/commissioning_rows.h"

struct Enlace;

// The window's texts, Windows-1252, in the operator's language. Markers
// (%1 ...) are filled as each says.
struct TextosComprobacion {
    const char* titulo;
    const char* sitio;
    const char* notas;
    const char* duracion;
    const char* empezar;
    const char* parar;
    const char* guardar;
    const char* cerrar;
    const char* marcaDe;          // %1 the circuit: label of the mark choice
    const char* lecturasDe;       // %1 the circuit: heading of its chart
    const char* corriente;        // chart series
    const char* potencia;         // chart series
    const char* fallidasTitulo;   // heading of the failed reads
    const char* fallida;          // %1 local time, %2 s from the start, %3 what failed
    std::array<const char*, COLUMNAS_COMPROBACION> columnas;
    PalabrasComprobacion palabras;
    const char* enlaceApagado;
    const char* leyendoConfig;
    const char* configFallida;    // %1 what failed
    const char* progreso;         // %1 s so far, %2 s asked, %3 reads, %4 failed
    const char* terminada;        // %1 reads, %2 failed, %3 the result
    const char* detenida;         // %1 s so far, %2 s asked, %3 reads, %4 failed, %5 the result
    const char* resultado;        // %1 passed or not, %2 good, %3 suspect, %4 no load, %5 not checked
    const char* aprobada;
    const char* noAprobada;
    const char* guardado;         // %1 the report, %2 the readings
    const char* noGuardado;       // %1 the file, %2 why
    const char* error;            // title of the message
};

enum class FaseComprobacion {
    Parada,      // nothing under way
    Config,      // the rated currents are read at the next tick
    Leyendo,     // reads under way
};

// The window while it is open. Held by the caller, and must outlive the
// window: its controls' callbacks are given its address.
struct VentanaComprobacion {
    int panel = 0;  // 0 while closed
    int sitio = 0, duracion = 0, empezar = 0, parar = 0, progreso = 0, tabla = 0;
    int rotuloMarca = 0, marca = 0, fallidas = 0, rotuloGrafica = 0, grafica = 0, notas = 0, guardar = 0, reloj = 0;
    TextosComprobacion textos{};
    Enlace* enlace = nullptr;
    FaseComprobacion fase = FaseComprobacion::Parada;
    kavro::TomaDeLecturas toma;
    double inicioEpoca = 0;            // s since 1970 (UTC) at the start of the reads
    kavro::InformeComprobacion informe;  // marks kept from one check to the next
    int circuito = 1;                  // the circuit whose mark and readings show
};

// Opens the window over `enlace` (which must outlive it), or brings it to the
// front. 1, or negative where no window can be made (the headless interface).
int Comprobacion_Abrir(VentanaComprobacion& ventana, const TextosComprobacion& textos, Enlace& enlace);
// Closes it when open; a check under way ends with it.
void Comprobacion_Cerrar(VentanaComprobacion& ventana);
