// Events beside the reads in the history file: what happened to a meter at a
// moment and must stay with the reads of that time, for example its
// configuration as read when it changed, a counter that went down (a reset
// or a glitch), or the wall clock stepped back.
//
// The table is made on the first write; a file without it has no events.
// Results as in history_store.h: 1, or a negative HISTORIAL_ERROR_*.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Historial;

// Kinds of event, as stored (the `kind` column).
inline constexpr const char* EVENTO_CONFIGURACION = "configuration";  // detalle: the settings as read, "key=value;..."
inline constexpr const char* EVENTO_CONTADOR = "counter";             // detalle: which counter and what was seen
inline constexpr const char* EVENTO_RELOJ = "clock";                  // detalle: how far the wall clock stepped back

struct EventoHistorial {
    std::int64_t tiempoMs = 0;  // ms since 1970-01-01 UTC
    int medidor = 0;            // the meter's id (Historial_Medidor)
    std::string tipo;           // one of EVENTO_*
    std::string detalle;        // free text, UTF-8
};

int Historial_EscribirEvento(Historial* historial, int medidor, std::int64_t tiempoMs, const char* tipo,
                             const char* detalle);
// The events of a meter (medidor 0: of every meter) with desdeMs <= time <=
// hastaMs, in time order (then in the order written).
int Historial_Eventos(Historial* historial, int medidor, std::int64_t desdeMs, std::int64_t hastaMs,
                      std::vector<EventoHistorial>* eventos);
// The last event of this kind for a meter at or before tiempoMs; *hay false
// when there is none.
int Historial_UltimoEvento(Historial* historial, int medidor, const char* tipo, std::int64_t tiempoMs,
                           EventoHistorial* evento, bool* hay);
