// The commissioning window (Tools menu) over the main window's link, in the
// operator's language.
#pragma once

// Opens the window, or brings it to the front.
void Pruv_AbrirComprobacion();
// Closes it when open.
void Pruv_CerrarComprobacion();
