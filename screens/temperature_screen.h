// Temperature screen: the meter's temperature in degrees Celsius and in
// kelvin, polled on the panel's timer while the screen is open.
#pragma once

// The Temperature panel while the screen is open, else 0.
extern int Panel_Temperatura;

// Commit opens the screen; right click shows which model measures temperature.
int KAVRO_TEMP(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Temperatura_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_Temp(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
