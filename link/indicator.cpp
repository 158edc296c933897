#include "link/indicator.h"

#include "link/link.h"
#include "link/link_state.h"
#include "platform/live_wait.h"
#include "platform/ui.h"

int icono_comunicaciones_barra_tareas = 0;

const char* const ICONO_REPOSO = "trffc_a.ico";
const char* const ICONO_RECIBIENDO = "trffc_b.ico";
const char* const ICONO_ENVIANDO = "trffc_c.ico";
const char* const ICONO_ERROR = "trffc_d.ico";

void Pruv_Indicador(Enlace& enlace, EstadoIndicador estado) {
    const char* archivo = ICONO_REPOSO;
    switch (estado) {
    case INDICADOR_REPOSO: archivo = ICONO_REPOSO; break;
    case INDICADOR_ENVIANDO: archivo = ICONO_ENVIANDO; break;
    case INDICADOR_RECIBIENDO: archivo = ICONO_RECIBIENDO; break;
    case INDICADOR_ERROR: archivo = ICONO_ERROR; break;
    }
    // The platform ignores a handle that names no installed icon (and a file
    // that cannot be loaded), so an uninstalled indicator costs nothing.
    if (enlace.indicadorEnBandeja) WT_SetTrayIconAttr(icono_comunicaciones_barra_tareas, ATTR_TRAY_ICOFILE, archivo);
    Pruv_Enlace_Paso(enlace, estado);
    // Painted now, not when the transaction is over: each state shows while it holds.
    EsperaViva_Atender();
}
