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
}  // namespace

void UsarTablaDeTextos(std::initializer_list<std::pair<int, const char*>> dados) {
    textos.assign(ETIQUETAS_MINIMO, TEXTO_NO_DEFINIDO);
    for (const auto& [entrada, texto] : dados) textos.at(static_cast<std::size_t>(entrada)) = texto;
    punteros.clear();
    for (std::string& t : textos) punteros.push_back(t.data());
    etiqueta = punteros.data();
}

bool ConectarAlSimulador(const SimProcess& sim) {
    Puerto = PUERTO_TCP;
    Identidad = 1;
    TCP_Puerto = sim.rtuTcpPort();
    std::strcpy(IP, "127.0.0.1");
    return Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(TCP_Puerto), IP) >= 0;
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
    int v = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &v);
    return v != 0;
}

}  // namespace kavro_test
