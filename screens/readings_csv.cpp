#include "screens/readings_csv.h"

#include <cstdio>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "meter/config_file.h"
#include "meter/quantities.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/whole_file.h"
#include "screens/capture_screen.h"
#include "screens/demand_screen.h"
#include "screens/energy_screen.h"
#include "screens/maxmin_screen.h"
#include "screens/navigation.h"
#include "screens/status_screen.h"
#include "screens/temperature_screen.h"

namespace {

enum class Tipo {
    Campo,   // a numeric field or a lamp: its label and its value
    Tabla,   // a per-circuit table on the pages of a tab control
    Salida,  // the picture of an output contact: closed or open
};

// One value, or one table, of a screen. A name may be preceded by a heading:
// the text of a control (`titulo`) or a text-table entry (`entrada`).
// `magnitud` is the name every other output gives the value (the catalogue's,
// meter/quantities.h, or the configuration file's for an output setting); a
// table has one per row.
struct Elemento {
    Tipo tipo;
    int control;      // the field, lamp or picture; the tab control of a table
    int tabla = 0;    // the table on each tab page
    int titulo = 0;
    int entrada = 0;
    std::string magnitud = std::string();
    std::string magnitud2 = std::string();  // a table's second row
};

struct Pantalla {
    int recurso;
    int copiar, guardar;  // the two buttons
    const char* archivo;  // the name the save dialog proposes
    std::vector<Elemento> elementos;
};

// Output n's six settings, in the configuration file's order and names.
std::vector<Elemento> salidaDigital(int n, int titulo, int modo, int consigna, int item, int v1, int v2, int v3) {
    std::vector<Elemento> e;
    int k = (n - 1) * kavro::SALIDA_AJUSTES;
    for (int c : {modo, consigna, item, v1, v2, v3}) {
        const kavro::CampoConfig& campo = kavro::CampoConfiguracion(k++);
        e.push_back({Tipo::Campo, c, 0, titulo, 0, std::string(campo.seccion) + "." + campo.clave});
    }
    return e;
}

const std::vector<Pantalla>& pantallas() {
    static const std::vector<Pantalla> todas = [] {
        std::vector<Pantalla> p = {
            {PANEL_ENERGIA, ENERGIA_COPIAR_CSV, ENERGIA_GUARDAR_CSV, "energy.csv",
             {{Tipo::Tabla, ENERGIA_TAB, ENERGIA_TABLA, 0, 0, MAGNITUD_ENERGIA, "energy2"},
              {Tipo::Campo, ENERGIA_TOTAL_1, 0, 0, 0, "total_energy"},
              {Tipo::Campo, ENERGIA_TOTAL_2, 0, 0, 0, "total_energy2"}}},
            {PANEL_DEMANDA, DEMANDA_COPIAR_CSV, DEMANDA_GUARDAR_CSV, "demand.csv",
             {{Tipo::Tabla, DEMANDA_TAB, DEMANDA_TABLA, 0, 0, "demand", "demand2"}}},
            {PANEL_MAXMIN, MAXMIN_COPIAR_CSV, MAXMIN_GUARDAR_CSV, "maxmin.csv",
             {{Tipo::Campo, MAXMIN_TENSION_MAX, 0, 0, 0, "voltage_max"},
              {Tipo::Campo, MAXMIN_TENSION_MIN, 0, 0, 0, "voltage_min"},
              {Tipo::Tabla, MAXMIN_TAB_CORRIENTE, MAXMIN_TABLA, 0, TXT_CORRIENTE, "current_max", "current_min"},
              {Tipo::Tabla, MAXMIN_TAB_POTENCIA, MAXMIN_TABLA, 0, TXT_POTENCIA, "power_max", "power_min"}}},
            {PANEL_TEMPERATURA, TEMPERATURA_COPIAR_CSV, TEMPERATURA_GUARDAR_CSV, "temperature.csv",
             {{Tipo::Campo, TEMPERATURA_CELSIUS, 0, 0, 0, "temperature"},
              {Tipo::Campo, TEMPERATURA_KELVIN, 0, 0, 0, "temperature_k"}}},
            {PANEL_TOMADATOS, TOMADATOS_COPIAR_CSV, TOMADATOS_GUARDAR_CSV, "capture.csv",
             {{Tipo::Campo, TOMADATOS_TENSION, 0, 0, 0, MAGNITUD_TENSION},
              {Tipo::Campo, TOMADATOS_VALOR, 0, 0, 0, "value_140"},
              {Tipo::Tabla, TOMADATOS_TAB, TOMADATOS_TABLA, 0, 0, MAGNITUD_CORRIENTE, MAGNITUD_POTENCIA}}},
            {PANEL_ESTADO, ESTADO_COPIAR_CSV, ESTADO_GUARDAR_CSV, "status.csv", {}},
        };
        std::vector<Elemento>& estado = p.back().elementos;
        for (const auto& s : {salidaDigital(1, ESTADO_TITULO_S1, ESTADO_S1_AJUSTE_0, ESTADO_S1_AJUSTE_1, ESTADO_S1_ITEM,
                                            ESTADO_S1_AJUSTE_3, ESTADO_S1_AJUSTE_4, ESTADO_S1_AJUSTE_5),
                              salidaDigital(2, ESTADO_TITULO_S2, ESTADO_S2_AJUSTE_0, ESTADO_S2_AJUSTE_1, ESTADO_S2_ITEM,
                                            ESTADO_S2_AJUSTE_3, ESTADO_S2_AJUSTE_4, ESTADO_S2_AJUSTE_5)})
            estado.insert(estado.end(), s.begin(), s.end());
        int n = 1;
        for (int c : {ESTADO_ENTRADA_1, ESTADO_ENTRADA_2, ESTADO_ENTRADA_3, ESTADO_ENTRADA_4})
            estado.push_back({Tipo::Campo, c, 0, 0, 0, "input_" + std::to_string(n++)});
        n = 1;
        for (int c : {ESTADO_SALIDA_1, ESTADO_SALIDA_2})
            estado.push_back({Tipo::Salida, c, 0, 0, 0, "output_" + std::to_string(n++)});
        return p;
    }();
    return todas;
}

const Pantalla* pantallaDe(int recurso) {
    for (const Pantalla& p : pantallas())
        if (p.recurso == recurso) return &p;
    return nullptr;
}

// The screen a panel shows now, by the panels the screens keep open.
int recursoDe(int panel) {
    const struct {
        int panel;
        int recurso;
    } abiertas[] = {{Panel_Energia, PANEL_ENERGIA},   {Panel_Demanda, PANEL_DEMANDA},
                    {Panel_MaxMin, PANEL_MAXMIN},     {Panel_Temperatura, PANEL_TEMPERATURA},
                    {Panel_Tomadatos, PANEL_TOMADATOS}, {Panel_Estado, PANEL_ESTADO}};
    for (const auto& a : abiertas)
        if (panel > 0 && a.panel == panel) return a.recurso;
    return 0;
}

constexpr std::size_t TAM = 512;

std::string etiquetaDe(int panel, int control) {
    char t[TAM] = "";
    GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, t, sizeof t);
    return t;
}

std::string valorDe(int panel, int control) {
    char t[TAM] = "";
    UI_GetShownValue(panel, control, t, sizeof t);
    return t;
}

std::string celda(int panel, int tabla, int columna, int fila) {
    char t[TAM] = "";
    UI_GetTableCellText(panel, tabla, MakePoint(columna, fila), t, sizeof t);
    return t;
}

std::string recortar(std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '=')) t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    return t;
}

// A label as a name and a unit: "Total energy 1 =" and "kWh" stay so;
// "Energy 1 (kWh)" gives "Energy 1" and "kWh"; "Temperature (K) =" with the
// unit "K" gives "Temperature" and "K".
void nombreYUnidad(const std::string& rotulo, std::string* nombre, std::string* unidad) {
    *nombre = recortar(rotulo);
    const std::size_t abre = nombre->rfind(" (");
    if (nombre->empty() || nombre->back() != ')' || abre == std::string::npos) return;
    const std::string dentro = nombre->substr(abre + 2, nombre->size() - abre - 3);
    if (!unidad->empty() && *unidad != dentro) return;
    *unidad = dentro;
    nombre->erase(abre);
}

void linea(std::string& csv, const std::string& nombre, const std::string& circuito, const std::string& valor,
           const std::string& unidad, const std::string& magnitud) {
    csv += CampoCsv(nombre) + "," + CampoCsv(circuito) + "," + CampoCsv(valor) + "," + CampoCsv(unidad) + "," +
           CampoCsv(magnitud) + "\r\n";
}

// A value's name and unit from its label. A quantity of the catalogue has the
// catalogue's unit (in Windows-1252, as the screens' texts), and its label
// loses a "(unit)" only when it says the same; any other value takes its unit
// from the label, or else from `unidad` (the field's own).
void nombreYUnidadDe(const std::string& rotulo, const std::string& magnitud, std::string* nombre, std::string* unidad) {
    const kavro::Magnitud* m = kavro::BuscarMagnitud(magnitud);
    if (m != nullptr) {
        *unidad = Utf8ToCp1252(m->unidad);
        if (unidad->empty()) {
            *nombre = recortar(rotulo);
            return;
        }
    }
    nombreYUnidad(rotulo, nombre, unidad);
}

std::string conTitulo(int panel, const Elemento& e, const std::string& nombre) {
    std::string titulo = e.entrada != 0 ? TextoEntrada(e.entrada) : e.titulo != 0 ? valorDe(panel, e.titulo) : std::string();
    return titulo.empty() ? nombre : titulo + ": " + nombre;
}

void tabla(std::string& csv, int panel, const Elemento& e) {
    int primera = 0;
    if (GetPanelHandleFromTabPage(panel, e.control, 0, &primera) < 0) return;
    for (int fila = 1; fila <= 2; ++fila) {
        const std::string& magnitud = fila == 1 ? e.magnitud : e.magnitud2;
        std::string nombre, unidad;
        nombreYUnidadDe(celda(primera, e.tabla, 0, fila), magnitud, &nombre, &unidad);
        nombre = conTitulo(panel, e, nombre);
        for (int pagina = 0; pagina < PAGINAS_CIRCUITOS; ++pagina) {
            int p = 0;
            GetPanelHandleFromTabPage(panel, e.control, pagina, &p);
            for (int k = 1; k <= ColumnasDePagina(pagina); ++k)
                linea(csv, nombre, celda(p, e.tabla, k, 0), celda(p, e.tabla, k, fila), unidad, magnitud);
        }
    }
}

void campo(std::string& csv, int panel, const Elemento& e) {
    char u[TAM] = "";
    UI_GetUnits(panel, e.control, u, sizeof u);
    std::string nombre, unidad = u;
    nombreYUnidadDe(etiquetaDe(panel, e.control), e.magnitud, &nombre, &unidad);
    std::string valor = valorDe(panel, e.control);
    if (e.tipo == Tipo::Salida)
        valor = valor == IMAGEN_CERRADA   ? TextoEntrada(TXT_SALIDA_CERRADA)
                : valor == IMAGEN_ABIERTA ? TextoEntrada(TXT_SALIDA_ABIERTA)
                                          : std::string();
    linea(csv, conTitulo(panel, e, nombre), "", valor, unidad, e.magnitud);
}

}  // namespace

std::string LecturasCSV(int panel, int recurso) {
    const Pantalla* p = pantallaDe(recurso);
    if (p == nullptr) return std::string();
    std::string csv = "name,circuit,value,unit,quantity\r\n";
    for (const Elemento& e : p->elementos) {
        if (e.tipo == Tipo::Tabla)
            tabla(csv, panel, e);
        else
            campo(csv, panel, e);
    }
    return csv;
}

void LecturasCSV_Etiquetar(int panel, int recurso) {
    const Pantalla* p = pantallaDe(recurso);
    if (p == nullptr) return;
    SetCtrlAttribute(panel, p->copiar, ATTR_LABEL_TEXT, TextoEntrada(TXT_COPIAR_CSV).c_str());
    SetCtrlAttribute(panel, p->guardar, ATTR_LABEL_TEXT, TextoEntrada(TXT_GUARDAR_CSV).c_str());
}

int KAVRO_Copiar_CSV(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                     int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    const std::string csv = LecturasCSV(panel, recursoDe(panel));
    if (!csv.empty()) UI_SetClipboardText(csv.c_str());
    return 0;
}
UI_CALLBACK(KAVRO_Copiar_CSV);

int KAVRO_Guardar_CSV(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    const Pantalla* p = pantallaDe(recursoDe(panel));
    if (p == nullptr) return 0;
    char ruta[1024] = "";
    if (FileSelectPopup(p->archivo, "CSV (*.csv)", TextoEntrada(TXT_GUARDAR_CSV).c_str(), 1, ruta, sizeof ruta) != 1 ||
        recursoDe(panel) != p->recurso)  // the screen closed meanwhile
        return 0;
    // The values as they are when the file is chosen: a poll may have come
    // while the dialog was open.
    const std::string csv = Cp1252ToUtf8(LecturasCSV(panel, p->recurso));
    // The file holds the whole CSV or what it held before.
    std::string motivo;
    if (EscribirArchivoEntero(ruta, csv, motivo) != 1)
        MessagePopup("Error", (TextoEntrada(TXT_ARCHIVO_NO_ESCRIBE) + ":\n" + ruta + "\n" + motivo).c_str());
    return 0;
}
UI_CALLBACK(KAVRO_Guardar_CSV);
