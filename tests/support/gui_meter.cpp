/*
 * Keeps a text table in two file-level vectors, one owning the strings and one holding the
 * pointers that etiqueta exposes, and republishes the pointers after each change. The connection
 * helper fills the global link settings before it opens the port, so the simulator must already be
 * running with its RTU-over-TCP link. Teardown goes the other way, from screens to link to
 * simulator to table.
 */
#include "gui_meter.h"

#include <cstring>
#include <string>
#include <vector>

#include "lang/text_table.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/ui.h"
#include "sim_process.h"

namespace kavro_test {

namespace {
std::vector<std::string> textos(ETIQUETAS_MINIMO);
std::vector<char*> punteros;

// Rebuilds the pointers from scratch, since giving a string a new value can move its characters
// and leave the old pointer dangling.
void Publicar() {
    punteros.clear();
    for (std::string& t : textos) punteros.push_back(t.data());
    etiqueta = punteros.data();
}
}  // namespace

void UsarTablaDeTextos(std::initializer_list<std::pair<int, const char*>> dados) {
    textos.assign(ETIQUETAS_MINIMO, TEXTO_NO_DEFINIDO);
    // at() throws std::out_of_range for an entry past the table; a negative entry becomes a huge
    // index and throws too.
    for (const auto& [entrada, texto] : dados) textos.at(static_cast<std::size_t>(entrada)) = texto;
    Publicar();
}

// Call it after UsarTablaDeTextos, whose assign would wipe these entries; the other texts stay as
// they are.
void AnadirTextosDeGuardado() {
    const std::pair<int, const char*> dados[] = {
        {TXT_ESCRITURA_FALLIDA, "Not written to the meter, the write failed: %1."},
        {TXT_NO_GUARDADOS_SIN_LEER,
         "Not saved, as they could not be read from the meter when the screen opened: %1. Close and reopen the "
         "screen to read them."},
        {TXT_ESCRITOS, "Written: %1."},
        {TXT_CAMPOS_CONSERVAN_IMPORTADOS, "The fields keep the imported values: save again to write the rest."},
        {TXT_CONFIG_NO_RELEIDA, "The configuration could not be read back from the meter."},
        {TXT_GRUPO_SALIDAS, "digital outputs"},
        {TXT_GRUPO_DEMANDA, "demand settings"},
        {TXT_GRUPO_ALARMAS, "alarms"},
        {TXT_GRUPO_BASICA, "basic settings"},
        {TXT_GRUPO_CORRIENTES, "rated currents"},
    };
    for (const auto& [entrada, texto] : dados) textos.at(static_cast<std::size_t>(entrada)) = texto;
    Publicar();
}

bool ConectarAlSimulador(const SimProcess& sim) {
    Puerto = PUERTO_TCP;
    Identidad = 1;
    TCP_Puerto = sim.rtuTcpPort();
    std::strcpy(IP, "127.0.0.1");
    return Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(TCP_Puerto), IP) >= 0;
}

void CerrarTodo(std::initializer_list<int*> pantallas, int principal, SimProcess& sim) {
    for (int* p : pantallas) {
        if (*p > 0) DiscardPanel(*p);
        *p = 0;
    }
    // The main window goes after the screens, and a handle of 0 or less is skipped.
    if (principal > 0) DiscardPanel(principal);
    if (sim.running()) {
        Pruv_Cerrar_Puerto(PUERTO_TCP);
        sim.stop();
    }
    etiqueta = nullptr;
}

double Numero(int panel, int control) {
    double v = -1;
    GetCtrlVal(panel, control, &v);
    return v;
}

int Atributo(int panel, int control, int atributo) {
    int v = -1;
    GetCtrlAttribute(panel, control, atributo, &v);
    return v;
}

std::string Texto(int panel, int control, int atributo) {
    char b[256] = {};
    GetCtrlAttribute(panel, control, atributo, b, sizeof b);
    return b;
}

std::string Titulo(int panel) {
    char b[256] = {};
    GetPanelAttribute(panel, ATTR_TITLE, b, sizeof b);
    return b;
}

bool Visible(int panel) {
    // Starts at 0, so a panel whose attribute is not filled in counts as hidden.
    int v = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &v);
    return v != 0;
}

}  // namespace kavro_test
