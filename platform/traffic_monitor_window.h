// The traffic monitor window: one line per frame or outcome, handed in by
// the program; pause, clear, copy and save as text. It keeps at most
// MONITOR_MAX_LINEAS lines, dropping the oldest. Lines handed in are shown
// from the event loop, a little later, so that adding one costs the caller
// no drawing.
#pragma once

constexpr int MONITOR_MAX_LINEAS = 5000;

// The window's texts, Windows-1252, in the operator's language.
struct TextosMonitor {
    const char* titulo;
    const char* pausa;
    const char* borrar;
    const char* copiar;
    const char* guardar;
    const char* cerrar;
};

// Called when the window closes, so that the program stops watching.
using MonitorCerradoPtr = void (*)();

// Opens the window (or brings it to the front). 1, or negative without a toolkit.
int UI_AbrirMonitor(const TextosMonitor& textos, MonitorCerradoPtr alCerrar);
void UI_CerrarMonitor();
// Appends a line (Windows-1252); ignored while closed. While paused the lines
// are held, at most MONITOR_MAX_LINEAS (the oldest dropped), and shown when the
// pause ends; Clear drops them too.
void UI_MonitorLinea(const char* linea);
