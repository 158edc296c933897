// Status screen: the settings of the meter's two digital outputs, the states
// of its four digital inputs and whether each output contact is closed, read
// once per opening, with a running date and time.
#pragma once

// The Status panel while the screen is open, else 0.
extern int Panel_Estado;

// The pictures of an output contact: closed and open.
inline constexpr const char* IMAGEN_CERRADA = "close3.ico";
inline constexpr const char* IMAGEN_ABIERTA = "open3.ico";

int KAVRO_ESTADO(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Ver_Estado_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Estado_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_estado(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Writes the PC's current date and time into the panel's date and time controls.
void KAVRO_Tiempo(int panel);
