// The serial devices of this machine and the port numbers that name them:
// what a port selector or `kavro-cli ports` offers the operator.
#pragma once

#include <string>
#include <vector>

struct PuertoSerieInfo {
    std::string dispositivo;   // "/dev/ttyUSB0" (Windows: "COM3")
    std::string descripcion;   // USB product description, "" when none
    std::string fabricante;    // "" when none
    std::string numeroSerie;   // USB serial number, "" when none
    std::string porId;         // the stable /dev/serial/by-id/... link to it, "" when none
    int vid = -1, pid = -1;    // USB vendor and product, -1 when not USB
};

// The serial devices present, ordered by device name.
std::vector<PuertoSerieInfo> Pruv_PuertosSerie();

// Port number n (COMn) and the device it opens: the one the settings store
// names, or the default (serial.h, SerialDeviceName).
struct PuertoCom {
    int numero;
    std::string dispositivo;
    bool delAlmacen;   // named by the settings store
    bool presente;     // the device exists now
};

// COM1 to COM`hasta`, and every further number the settings store maps.
std::vector<PuertoCom> Pruv_MapaPuertosCom(int hasta);
