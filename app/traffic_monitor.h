// The traffic monitor: while its window is open, every frame the link sends
// and receives goes to it as a line (time, direction, bytes in hex, a decode),
// followed by what the link made of the reply. While it is closed nothing
// watches the link.
#pragma once

#include <string>

// Opens the window, or brings it to the front.
void Pruv_AbrirMonitorTrafico();
// Closes it when open; the link is no longer watched.
void Pruv_CerrarMonitorTrafico();

// The monitor's line for a frame, the decode before the bytes (a reply's
// bytes run long): "14:03:07.125  TX  unit 1, read register 100, CRC ok  |  01 03 00 64 00 01 C5 D5".
// hora: local time of day "HH:MM:SS.mmm".
std::string Pruv_LineaDeTrama(const std::string& hora, int sentido, const unsigned char* bytes, int largo,
                              int enmarcado);
