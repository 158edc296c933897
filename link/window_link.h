// The main window's link: the one link the window's screens, its link toggle
// and its tools use, through today's names (Puerto, Identidad, IP,
// Buffer_Tx_Modbus, Pruv_Transmitir_Modbus(port, ...), Pruv_KAVRO_Energia(port,
// ...)), each of which is that link's. It shows its step in the tray icon.
// Other programs hold links of their own (link/link.h) and use none of these.
#pragma once

struct Enlace;

// Made on first use; lives until the program ends. Window thread only.
Enlace& EnlaceDeLaVentana();
