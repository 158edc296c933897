// Energy screen: the two energy counters of every circuit with their totals,
// polled on the panel's timer while the screen is open. Opened from the main
// window; opens the Demand screen.
#pragma once

// The Energy panel while the screen is open, else 0. The Demand screen keeps
// it as its calling panel.
extern int Panel_Energia;

int KAVRO_ENERGIA(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Energia_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_energia(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
