/*
 * Loads and discards screen panels and swaps them with the window that called them, so a screen
 * must close with the same caller it was opened with. The other functions serve screens that are
 * already open: one spreads a flat array of circuit values over the tab pages, two stop and
 * restart a timer around a read.
 */
#include "screens/navigation.h"

#include <cstdio>

#include "kavro_uir.h"
#include "platform/ui.h"
#include "screens/readings_csv.h"
#include "screens/status_line.h"

int Panel_Llamante = 0;

int AbrirPanel(int caller, int resource) {
    const int panel = LoadPanel(0, "KAVRO.uir", resource);
    if (panel < 0) {
        // Never leave the operator with the calling window hidden and nothing shown.
        DisplayPanel(caller);
        MessagePopup("Error", UI_LastError());
        return panel;
    }
    // Hidden only after the load has succeeded, so one window is left to work from either way.
    HidePanel(caller);
    LecturasCSV_Etiquetar(panel, resource);
    switch (resource) {
    case PANEL_MES_ANTERIOR:
    case PANEL_MES_ANTERIOR_2: break;  // nothing read there
    case PANEL_ESTADO:
    case PANEL_CONFIGURACION: LineaDeEstado_Agregar(panel, LINEA_LECTURA_UNICA); break;
    // Any resource not named above gets the polling line, so a screen that does not poll needs its
    // own case.
    default: LineaDeEstado_Agregar(panel, LINEA_SONDEO); break;
    }
    return panel;
}

void CerrarPanel(int panel, int caller) {
    DiscardPanel(panel);
    DisplayPanel(caller);
}

void LlenarTablaCircuitos(int panel, int tab, int tabla, const float* valores, int desplazamiento1, int desplazamiento2) {
    for (int pagina = 0; pagina < PAGINAS_CIRCUITOS; ++pagina) {
        int panelPagina = 0;
        GetPanelHandleFromTabPage(panel, tab, pagina, &panelPagina);
        const int primero = PrimerCircuitoDePagina(pagina);
        for (int k = 1; k <= ColumnasDePagina(pagina); ++k) {
            // Column 12 of page 2 gives 22 + 12 - 1 = 33, so `valores` must reach index 33 past
            // each offset.
            const int c = primero + k - 1;
            SetTableCellVal(panelPagina, tabla, MakePoint(k, 1), static_cast<double>(valores[desplazamiento1 + c]));
            SetTableCellVal(panelPagina, tabla, MakePoint(k, 2), static_cast<double>(valores[desplazamiento2 + c]));
        }
    }
}

void DetenerTemporizador(int panel, int timer) {
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 0);
}

void ReanudarTemporizador(int panel, int timer) {
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);
}
