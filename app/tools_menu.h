// The main window's Tools menu: the serial port map, the traffic monitor and
// the commissioning check.
#pragma once

// Menu callbacks (the resource names them).
void KAVRO_Herramientas_Puertos(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Herramientas_Monitor(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Herramientas_Comprobacion(int menuBar, int menuItem, void* callbackData, int panel);

// The port selector's items COM1 ... COM8 name the device each opens:
// "COM3 (ttyUSB0)", "COM4 (pts/7)". The selected port stays selected.
void Pruv_MostrarDispositivosEnSelector(int panel);
