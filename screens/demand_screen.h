// Demand screen: the two demand values of every circuit, polled on the
// panel's timer while the screen is open. Opened from the Energy screen,
// which stays hidden underneath and goes on polling.
#pragma once

// The Demand panel while the screen is open, else 0.
extern int Panel_Demanda;

// Commit opens the screen; right click shows how demand is set and reset.
int KAVRO_demanda(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Demanda_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_demanda(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
