// The language dialog: asks the operator for a language when none usable is
// stored. Built at run time, titled "Idioma / Language", it lists the
// sections of the language file by name (the first 20) and runs its own
// event loop.
#pragma once

// The chosen language number (1 for the first section), also stored in
// *choice; -1 when the operator quits (or the dialog cannot be built).
int Pruv_SeleccionarIdioma(int* choice);

// Callbacks of the OK and Quit buttons; they act on commit only.
int AceptarIdioma(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Salir_de_Instalacion(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
