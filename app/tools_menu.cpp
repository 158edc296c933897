#include "app/tools_menu.h"

#include <filesystem>
#include <string>

#include "app/commissioning.h"
#include "app/main_window.h"
#include "app/traffic_monitor.h"
#include "kavro_uir.h"
#include "lang/settings_failure.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "platform/serial_ports.h"
#include "platform/ui.h"
#include "screens/port_map_screen.h"

namespace {

constexpr int PUERTOS_DEL_SELECTOR = 8;

// The port map window, while open.
MapaPuertos mapaPuertos;

// A short name for the selector: the device a link such as a by-id one
// resolves to, named below /dev ("ttyUSB0", and "pts/7" for a
// pseudo-terminal, where the last part alone would be a bare number); a
// device elsewhere by the path's last part.
std::string nombreCorto(const std::string& dispositivo) {
    namespace fs = std::filesystem;
    std::error_code e;
    fs::path p = fs::canonical(dispositivo, e);
    if (e) p = dispositivo;
    const fs::path bajoDev = p.lexically_relative("/dev");
    if (!bajoDev.empty() && *bajoDev.begin() != ".." && *bajoDev.begin() != ".") return bajoDev.generic_string();
    return p.filename().string();
}

void alCambiarMapa(int resultado) {
    Pruv_MostrarDispositivosEnSelector(panelPrincipal);
    AvisarAjusteNoGuardado(resultado);
}

}  // namespace

void Pruv_MostrarDispositivosEnSelector(int panel) {
    if (panel <= 0) return;
    int elegido = 0;
    GetCtrlVal(panel, PRINCIPAL_PUERTO, &elegido);
    ClearListCtrl(panel, PRINCIPAL_PUERTO);
    for (const PuertoCom& c : Pruv_MapaPuertosCom(PUERTOS_DEL_SELECTOR)) {
        if (c.numero > PUERTOS_DEL_SELECTOR) continue;
        const std::string texto = "COM" + std::to_string(c.numero) + " (" + nombreCorto(c.dispositivo) + ")";
        InsertListItem(panel, PRINCIPAL_PUERTO, -1, texto.c_str(), c.numero);
    }
    InsertListItem(panel, PRINCIPAL_PUERTO, -1, "TCP/IP", PUERTO_TCP);
    SetCtrlVal(panel, PRINCIPAL_PUERTO, elegido);
}

void KAVRO_Herramientas_Puertos(int, int, void*, int) {
    if (!etiqueta) return;
    // The menu item's text without its trailing ellipsis is the window's title.
    std::string titulo = etiqueta[TXT_PUERTOS_SERIE];
    while (!titulo.empty() && (titulo.back() == '\x85' || titulo.back() == '.')) titulo.pop_back();
    const TextosMapaPuertos textos{titulo.c_str(), etiqueta[TXT_DISPOSITIVOS_PRESENTES],
                                   etiqueta[TXT_DISPOSITIVO],      etiqueta[TXT_DESCRIPCION],
                                   etiqueta[TXT_RUTA_ESTABLE],     etiqueta[TXT_DISPOSITIVO_A_ASIGNAR],
                                   etiqueta[TXT_ASIGNAR_A],        etiqueta[TXT_ASIGNAR],
                                   etiqueta[TXT_PREDETERMINADO],   etiqueta[TXT_ACTUALIZAR],
                                   etiqueta[TXT_CERRAR]};
    MapaPuertos_Abrir(mapaPuertos, textos, alCambiarMapa);
}
UI_CALLBACK(KAVRO_Herramientas_Puertos);

void KAVRO_Herramientas_Monitor(int, int, void*, int) { Pruv_AbrirMonitorTrafico(); }
UI_CALLBACK(KAVRO_Herramientas_Monitor);

void KAVRO_Herramientas_Comprobacion(int, int, void*, int) { Pruv_AbrirComprobacion(); }
UI_CALLBACK(KAVRO_Herramientas_Comprobacion);
