// The Trends window, opened from the main window's Tools menu: the chosen
// quantities plotted against time, read live through the register map at an
// interval the operator chooses, or taken from a history file for any stored
// period; what is plotted exports as PNG and CSV.
//
// Unlike the other polling screens it goes on reading after a failed read:
// the failed read is a gap in every series and a visible failure on the
// status line until the next good read. The main window stays open beside
// it; its reads and those of any other screen never interleave (the link
// runs one transaction at a time and holds every timer tick during one).
#pragma once

// The window, 0 when closed.
extern int Panel_Tendencias;

// Controls the window adds beside its chart when it opens (ids on
// Panel_Tendencias): the table of the span shown, the consumption step and
// table, and the value zoom buttons.
struct ControlesTendencias {
    int estadisticas = 0;
    int paso = 0;
    int consumo = 0;
    int valoresMas = 0, valoresMenos = 0, ajustarValores = 0;
};
extern ControlesTendencias Controles_Tendencias;

void KAVRO_TENDENCIAS(int menuBar, int menuItem, void* callbackData, int panel);
