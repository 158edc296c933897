// The serial port map window: the serial devices present (device, USB
// description, stable /dev/serial/by-id path) and the device each port number
// COMn opens, which the operator changes here instead of in the settings
// store's file (key SOFTWARE\<program>\Ports, values "COM1" ... "COM8").
// Not modal: the main window stays usable beside it.
#pragma once

// The window's texts, Windows-1252, in the operator's language.
struct TextosMapaPuertos {
    const char* titulo;
    const char* presentes;       // heading of the device list
    const char* dispositivo;     // column: device
    const char* descripcion;     // column: description
    const char* rutaEstable;     // column: by-id path
    const char* aAsignar;        // label of the device field
    const char* asignarA;        // label of the port number choice
    const char* asignar;         // button: write the device for that port number
    const char* predeterminado;  // button: forget the port number's device
    const char* actualizar;      // button: list the devices again
    const char* cerrar;          // button
};

// Called after every write to the map with the settings store's result
// (WT_RegWriteString): on success the port selector shows the change, on
// failure the operator is told.
using MapaCambiadoPtr = void (*)(int resultado);

// The window while it is open. Held by the caller, and must outlive the
// window: its controls' callbacks are given its address.
struct MapaPuertos {
    int panel = 0;  // 0 while closed
    int lista = 0, dispositivo = 0, numero = 0;
    MapaCambiadoPtr alCambiar = nullptr;
};

// Opens the window, or brings it to the front when open. 1, or negative
// where no window can be made (the headless interface).
int MapaPuertos_Abrir(MapaPuertos& ventana, const TextosMapaPuertos& textos, MapaCambiadoPtr alCambiar);
// Closes it when open.
void MapaPuertos_Cerrar(MapaPuertos& ventana);
