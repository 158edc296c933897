/*
 * Builds a window by hand, without a .uir resource, to list serial devices and tie one to a COM
 * number. The caller's MapaPuertos is the shared state: its address goes to each callback, and its
 * panel field tells open from closed. Choosing a row only fills the device field; Assign and
 * Default write to the settings store through Escribir, which then refills both lists and reports
 * the result. Llenar reads the control ids from that struct, so it can run only once the controls
 * exist.
 */
#include "screens/port_map_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "platform/program_name.h"
#include "platform/registry.h"
#include "platform/serial_ports.h"
#include "platform/ui.h"

namespace {

constexpr int PUERTOS_DEL_SELECTOR = 8;  // COM1 ... COM8

// The window's layout, in pixels: a margin round the edge, the gap between
// controls, the list's place and the height of a field and of a button.
constexpr int ANCHO = 720, ALTO = 360;
constexpr int MARGEN = 12, HUECO = 8;
constexpr int ARRIBA_LISTA = 30, ALTO_CAMPO = 26, ALTO_BOTON = 30;

// Columns of the device list, counted from 1 as its cells are.
constexpr int COLUMNA_DISPOSITIVO = 1, COLUMNA_RUTA_ESTABLE = 3;

// Device names and by-id paths are the system's file names, shown and
// written as they are: the list, the field and the choice hold UTF-8.
std::string Celda(int panel, int control, int columna, int fila) {
    // Starts empty, so a cell that cannot be read counts as blank. Rows come counted from 0 and
    // cells from 1: row 0 is read at point row 1.
    char texto[1024] = "";
    UI_GetTableCellText(panel, control, MakePoint(columna, fila + 1), texto, sizeof texto);
    return texto;
}

// Works byte by byte on UTF-8 text, which is sound because the bytes of a multi-byte character
// never equal these four ASCII ones.
std::string SinEspaciosAlrededor(std::string s) {
    const auto espacio = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && espacio(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && espacio(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// Rebuilds the device list and the port choice from the system's present state, keeping the
// operator's chosen port number.
void Llenar(const MapaPuertos& v) {
    ClearListCtrl(v.panel, v.lista);
    for (const PuertoSerieInfo& p : Pruv_PuertosSerie()) {
        // The order must match the headings set in MapaPuertos_Abrir and the COLUMNA_ constants:
        // device in column 1, by-id path in column 3.
        const char* celdas[] = {p.dispositivo.c_str(), p.descripcion.c_str(), p.porId.c_str()};
        UI_ListAddRow(v.panel, v.lista, celdas, 3);
    }
    // Read before the ring is cleared, because clearing loses the choice; 1 stands if nothing is
    // read, as on the first fill.
    int elegido = 1;
    GetCtrlVal(v.panel, v.numero, &elegido);
    ClearListCtrl(v.panel, v.numero);
    for (const PuertoCom& c : Pruv_MapaPuertosCom(PUERTOS_DEL_SELECTOR)) {
        // The map can hold higher numbers than the selector offers; those are left out here.
        if (c.numero > PUERTOS_DEL_SELECTOR) continue;
        const std::string texto = "COM" + std::to_string(c.numero) + " \u2192 " + c.dispositivo;
        // The item's value is the port number itself, not its position, so reading the ring gives
        // the number to write even if the list has gaps.
        InsertListItem(v.panel, v.numero, -1, texto.c_str(), c.numero);
    }
    SetCtrlVal(v.panel, v.numero, elegido);
}

// Writes the device for the chosen port number ("" forgets it).
void Escribir(const MapaPuertos& v, const std::string& dispositivo) {
    // The fixed parts of the key take 15 characters, which leaves 48 for the program name before
    // snprintf would cut it short.
    char clave[64], valor[16];
    int numero = 0;
    GetCtrlVal(v.panel, v.numero, &numero);
    std::snprintf(clave, sizeof clave, "SOFTWARE\\%s\\Ports", NOMBRE_PROGRAMA);
    std::snprintf(valor, sizeof valor, "COM%d", numero);
    const int resultado = WT_RegWriteString(REGKEY_HKLM, clave, valor, dispositivo.c_str());
    // Refilled whether or not the write succeeded, and before the caller is told, so the window
    // shows what the map really holds.
    Llenar(v);
    if (v.alCambiar != nullptr) v.alCambiar(resultado);
}

int AlElegirDispositivo(int panel, int control, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const auto& v = *static_cast<const MapaPuertos*>(datos);
    int fila = -1;
    // A negative row means that no device is selected, and the field keeps its text.
    if (GetCtrlVal(panel, control, &fila) < 0 || fila < 0) return 0;
    // The by-id path names the adapter itself, whatever order the system
    // numbered the devices in at this boot.
    const std::string estable = Celda(panel, control, COLUMNA_RUTA_ESTABLE, fila);
    const std::string elegido = estable.empty() ? Celda(panel, control, COLUMNA_DISPOSITIVO, fila) : estable;
    // Nothing is stored yet: the operator can still edit this text before pressing Assign.
    SetCtrlVal(panel, v.dispositivo, elegido.c_str());
    return 0;
}

int AlAsignar(int panel, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const auto& v = *static_cast<const MapaPuertos*>(datos);
    char texto[1024] = "";
    GetCtrlVal(panel, v.dispositivo, texto, sizeof texto);
    // A field left blank or holding only spaces becomes "", which has the same effect as the
    // Default button.
    Escribir(v, SinEspaciosAlrededor(texto));
    return 0;
}

int AlPredeterminado(int, int, int event, void* datos, int, int) {
    if (event == EVENT_COMMIT) Escribir(*static_cast<const MapaPuertos*>(datos), "");
    return 0;
}

int AlActualizar(int, int, int event, void* datos, int, int) {
    if (event == EVENT_COMMIT) Llenar(*static_cast<const MapaPuertos*>(datos));
    return 0;
}

int AlCerrar(int, int, int event, void* datos, int, int) {
    // The cast drops const, unlike in the other callbacks, because closing sets the panel field to
    // 0.
    if (event == EVENT_COMMIT) MapaPuertos_Cerrar(*static_cast<MapaPuertos*>(datos));
    return 0;
}

int Ancho(int panel, int control) {
    int ancho = 0;
    GetCtrlAttribute(panel, control, ATTR_WIDTH, &ancho);
    return ancho;
}

// A control that a taller window moves down, and with `ancla` more.
void Anclar(int panel, int control, int ancla) { SetCtrlAttribute(panel, control, ATTR_ANCHOR, ancla); }

// A button named for tests and tools, with its callback.
int Boton(int panel, const char* rotulo, const char* nombre, int izquierda, CtrlCallbackPtr alPulsar, void* datos) {
    // The top is 360 - 12 - 30 = 318, so the buttons share one row along the bottom margin.
    const int b = NewCtrl(panel, CTRL_COMMAND_BUTTON, rotulo, ALTO - MARGEN - ALTO_BOTON, izquierda);
    SetCtrlAttribute(panel, b, ATTR_AUTOMATION_NAME, nombre);
    InstallCtrlCallback(panel, b, alPulsar, datos);
    Anclar(panel, b, ANCHOR_MOVES_DOWN);
    return b;
}

}  // namespace

int MapaPuertos_Abrir(MapaPuertos& v, const TextosMapaPuertos& t, MapaCambiadoPtr alCambiar) {
    // Replaced even when the window is already open, so the latest caller gets the results; the
    // texts, though, stay those of the first opening.
    v.alCambiar = alCambiar;
    if (v.panel > 0) return DisplayPanel(v.panel) < 0 ? -1 : 1;
    const int panel = NewPanel(0, t.titulo, VAL_AUTO_CENTER, VAL_AUTO_CENTER, ALTO, ANCHO);
    if (panel < 0) return -1;
    // Stored only once the panel exists, so a failed opening leaves the struct marked as closed.
    v.panel = panel;
    SetPanelAttribute(panel, ATTR_AUTOMATION_NAME, "portMapWindow");

    NewCtrl(panel, CTRL_TEXT_MSG, t.presentes, MARGEN - 2, MARGEN);
    v.lista = NewCtrl(panel, CTRL_LIST, "", ARRIBA_LISTA, MARGEN);
    SetCtrlAttribute(panel, v.lista, ATTR_AUTOMATION_NAME, "devices");
    SetCtrlAttribute(panel, v.lista, ATTR_UTF8, 1);
    const char* columnas[] = {t.dispositivo, t.descripcion, t.rutaEstable};
    UI_ListSetColumns(panel, v.lista, columnas, 3);
    InstallCtrlCallback(panel, v.lista, AlElegirDispositivo, &v);

    // The two fields below the list, their labels in a column to the left.
    const int arribaNumero = ALTO - MARGEN - ALTO_BOTON - HUECO - ALTO_CAMPO;
    // With the constants above, the number field starts at 284 and the device field at 284 - 4 -
    // 26 = 254.
    const int arribaDispositivo = arribaNumero - HUECO / 2 - ALTO_CAMPO;
    const int rotuloDispositivo = NewCtrl(panel, CTRL_TEXT_MSG, t.aAsignar, arribaDispositivo + 5, MARGEN);
    const int rotuloNumero = NewCtrl(panel, CTRL_TEXT_MSG, t.asignarA, arribaNumero + 5, MARGEN);
    // The wider of the two labels sets the left edge of both fields, so they line up whatever the
    // language.
    const int izquierdaCampos = MARGEN + std::max(Ancho(panel, rotuloDispositivo), Ancho(panel, rotuloNumero)) + 2 * HUECO;
    v.dispositivo = NewCtrl(panel, CTRL_STRING, "", arribaDispositivo, izquierdaCampos);
    SetCtrlAttribute(panel, v.dispositivo, ATTR_AUTOMATION_NAME, "device");
    SetCtrlAttribute(panel, v.dispositivo, ATTR_UTF8, 1);
    v.numero = NewCtrl(panel, CTRL_RING, "", arribaNumero, izquierdaCampos);
    SetCtrlAttribute(panel, v.numero, ATTR_AUTOMATION_NAME, "comPort");
    SetCtrlAttribute(panel, v.numero, ATTR_UTF8, 1);
    SetCtrlAttribute(panel, v.lista, ATTR_WIDTH, ANCHO - 2 * MARGEN);
    // 254 - 8 - 30 = 216 pixels, ending the list at 246, one gap above the device field.
    SetCtrlAttribute(panel, v.lista, ATTR_HEIGHT, arribaDispositivo - HUECO - ARRIBA_LISTA);
    for (const int campo : {v.dispositivo, v.numero}) {
        SetCtrlAttribute(panel, campo, ATTR_WIDTH, ANCHO - MARGEN - izquierdaCampos);
        SetCtrlAttribute(panel, campo, ATTR_HEIGHT, ALTO_CAMPO);
        Anclar(panel, campo, ANCHOR_MOVES_DOWN | ANCHOR_GROWS_WIDE);
    }
    Anclar(panel, rotuloDispositivo, ANCHOR_MOVES_DOWN);
    Anclar(panel, rotuloNumero, ANCHOR_MOVES_DOWN);
    Anclar(panel, v.lista, ANCHOR_GROWS_WIDE | ANCHOR_GROWS_TALL);

    int izquierda = MARGEN;
    // Each button's width is read back after it is made, since it is needed to place the next one.
    for (const auto& [rotulo, nombre, alPulsar] :
         {std::tuple{t.asignar, "assign", &AlAsignar}, std::tuple{t.predeterminado, "default", &AlPredeterminado},
          std::tuple{t.actualizar, "refresh", &AlActualizar}})
        izquierda += Ancho(panel, Boton(panel, rotulo, nombre, izquierda, alPulsar, &v)) + HUECO;
    const int cerrar = Boton(panel, t.cerrar, "close", 0, AlCerrar, &v);
    // Made at 0 and moved once its width is known, which puts its right edge at 720 - 12 = 708.
    SetCtrlAttribute(panel, cerrar, ATTR_LEFT, ANCHO - MARGEN - Ancho(panel, cerrar));
    Anclar(panel, cerrar, ANCHOR_MOVES_DOWN | ANCHOR_MOVES_RIGHT);
    // The close box and Escape press Close; the window opens with it focused.
    SetPanelAttribute(panel, ATTR_CLOSE_CTRL, cerrar);
    SetPanelAttribute(panel, ATTR_SIZABLE, 1);

    // Comes after all ids are stored in the struct, and before display, so the window appears
    // already filled.
    Llenar(v);
    DisplayPanel(panel);
    return 1;
}

void MapaPuertos_Cerrar(MapaPuertos& v) {
    // Closing twice does nothing the second time.
    if (v.panel <= 0) return;
    DiscardPanel(v.panel);
    // Without this reset the next MapaPuertos_Abrir would try to show the discarded panel instead
    // of building a new one.
    v.panel = 0;
}
