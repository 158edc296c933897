// The traffic monitor window: one line per frame or outcome, handed in by
// the program; pause, clear, copy and save as text; below the frames a
// summary text handed in by the program, with a button to reset it. It keeps at most
// MONITOR_MAX_LINEAS lines, dropping the oldest. Lines handed in are shown
// from the event loop, a little later, so that adding one costs the caller
// no drawing.
#pragma once

#include <deque>
#include <string>

constexpr int MONITOR_MAX_LINEAS = 5000;

// The window's texts, Windows-1252, in the operator's language.
struct TextosMonitor {
    const char* titulo;
    const char* pausa;
    const char* borrar;
    const char* copiar;
    const char* guardar;
    const char* cerrar;
    const char* reiniciar = nullptr;  // the summary's reset button
};

// Called when the window closes, by whatever means, so that the program
// stops watching.
using MonitorCerradoPtr = void (*)();
// Called when the operator resets the summary.
using MonitorReiniciarPtr = void (*)();

// The window while it is open. Held by the caller, and must outlive the
// window: its controls' callbacks are given its address.
struct MonitorTrafico {
    int panel = 0;  // 0 while closed
    int texto = 0, pausa = 0, reloj = 0;
    int resumen = 0;  // the summary's text box
    std::deque<std::string> pendientes;  // handed in, not shown yet
    std::string resumenPendiente;        // the summary handed in, not shown yet
    bool resumenNuevo = false;
    MonitorCerradoPtr alCerrar = nullptr;
    MonitorReiniciarPtr alReiniciar = nullptr;
};

// Opens the window (or brings it to the front). 1, or negative where no
// window can be made (the headless interface).
int MonitorTrafico_Abrir(MonitorTrafico& monitor, const TextosMonitor& textos, MonitorCerradoPtr alCerrar,
                         MonitorReiniciarPtr alReiniciar = nullptr);
void MonitorTrafico_Cerrar(MonitorTrafico& monitor);
// Appends a line (Windows-1252); ignored while closed. While paused the lines
// are held, at most MONITOR_MAX_LINEAS (the oldest dropped), and shown when the
// pause ends; Clear drops them too.
void MonitorTrafico_Linea(MonitorTrafico& monitor, const char* linea);
// Replaces the summary (Windows-1252, lines ending in '\n'); shown from the
// event loop like the lines, pause or not. Ignored while closed.
void MonitorTrafico_Resumen(MonitorTrafico& monitor, const char* texto);
