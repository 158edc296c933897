// The link indicator: a traffic light in the system tray showing what the
// transaction engine is doing. Installed at start-up, which stores its handle
// here; without an installed icon the state changes have no visible effect.
#pragma once

extern int icono_comunicaciones_barra_tareas;  // tray icon handle, 0 when not installed

// Icon files of the four states, looked up in the working directory.
extern const char* const ICONO_REPOSO;     // "trffc_a.ico" idle
extern const char* const ICONO_RECIBIENDO; // "trffc_b.ico" receiving
extern const char* const ICONO_ENVIANDO;   // "trffc_c.ico" sending
extern const char* const ICONO_ERROR;      // "trffc_d.ico" error

struct Enlace;

enum EstadoIndicador { INDICADOR_REPOSO, INDICADOR_ENVIANDO, INDICADOR_RECIBIENDO, INDICADOR_ERROR };
// The engine's step on the link: its state (link/link_state.h), and the tray
// icon when the link shows there (the window's link).
void Pruv_Indicador(Enlace& enlace, EstadoIndicador estado);
// The same on the main window's link.
void Pruv_Indicador(EstadoIndicador estado);
