// Data capture screen: the voltage and the current and power of every
// circuit, polled on the display timer, and a record of circuits 1 and 2
// appended to the measurement file on the slower file timer. The two timers
// stop independently, each at its own first failed read.
#pragma once

// The capture panel while the screen is open, else 0.
extern int Panel_Tomadatos;

int KAVRO_Tomadatos(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Tomadatos_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Guardar_corrientes(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_Tomar_Datos(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
