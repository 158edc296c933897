// What every screen does to open and close: the calling window is hidden
// while the screen is shown and comes back when it closes, and the
// per-circuit tables spread the 33 circuits over three tab pages.
#pragma once

// The window a screen opened from the main window was called from (the main
// window); shown again when that screen closes.
extern int Panel_Llamante;

// Loads panel `resource` of "KAVRO.uir" as a top-level panel, with a status
// line when the screen reads the meter, and hides `caller`. When the panel cannot be loaded, `caller` is shown again, the
// fault is reported in a message titled "Error", and the result is negative.
int AbrirPanel(int caller, int resource);
// Discards `panel` (its timers go with it) and shows `caller` again.
void CerrarPanel(int panel, int caller);

// Tab pages of a per-circuit tab control: page 0 circuits 1-9, page 1
// circuits 10-21, page 2 circuits 22-33; column k of page p shows circuit
// k, k+9 or k+21.
constexpr int PAGINAS_CIRCUITOS = 3;
constexpr int PrimerCircuitoDePagina(int pagina) { return pagina == 0 ? 1 : pagina == 1 ? 10 : 22; }
constexpr int ColumnasDePagina(int pagina) { return pagina == 0 ? 9 : 12; }

// Writes two rows of per-circuit values into the table `tabla` on each page
// of tab control `tab`: circuit c's row-1 cell gets valores[desplazamiento1 + c]
// and its row-2 cell valores[desplazamiento2 + c], widened to double, page by
// page, column by column.
void LlenarTablaCircuitos(int panel, int tab, int tabla, const float* valores, int desplazamiento1, int desplazamiento2);

// Timer of a polling screen: reset and disable before a read, reset and enable
// after a successful one.
void DetenerTemporizador(int panel, int timer);
void ReanudarTemporizador(int panel, int timer);
