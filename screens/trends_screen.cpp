#include "screens/trends_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "history/consumption.h"
#include "history/history_events.h"
#include "history/history_store.h"
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/language_file.h"
#include "lang/text_table.h"
#include "lang/text_table_trends.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "platform/text.h"
#include "platform/typed_number.h"
#include "platform/ui.h"
#include "platform/ui_chart_view.h"
#include "screens/navigation.h"
#include "screens/status_line.h"
#include "screens/trends_export.h"
#include "screens/trends_series.h"
#include "screens/trends_tables.h"

int Panel_Tendencias = 0;
ControlesTendencias Controles_Tendencias;

int Tendencias_Grafico(int panel, int control, int event, void* datos, int dato1, int dato2);
int Tendencias_Paso(int panel, int control, int event, void* datos, int dato1, int dato2);
int Tendencias_ZoomValores(int panel, int control, int event, void* datos, int dato1, int dato2);

namespace {

EleccionTendencias eleccion;
std::vector<SerieTendencia> series;  // what the chart shows, for the CSV export
double intervalo = 1.0;              // seconds between the starts of two reads
std::string origen;                  // where the plot comes from: the meter's name, or its unit and link
// Live reads are kept for a day; older ones are let go an hour at a time, so
// a window left open for weeks does not grow without end.
constexpr double VENTANA_EN_VIVO = 86400.0;
constexpr double TANDA_OLVIDO = 3600.0;
Historial* historial = nullptr;
std::vector<MedidorHistorial> medidoresDelHistorial;
std::vector<EventoHistorial> eventos;  // of the period shown: marked on the chart, listed in the CSV
// The span the consumption table covers: the period shown, or the live reads.
std::int64_t consumoDesdeMs = 0, consumoHastaMs = 0;
int ticksDesdeConsumo = 0;
std::size_t filasEstadisticas = 0;  // rows the table of the span shown holds
// Live, the consumption table is worked out again every so many reads.
constexpr int TICKS_POR_CONSUMO = 30;

double ahora() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int valorEntero(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

// The quantities chosen on the window; false when the circuit list is not understood.
bool leerEleccion(int panel, EleccionTendencias* e) {
    e->tension = valorEntero(panel, TENDENCIAS_TENSION) != 0;
    e->potenciaTotal = valorEntero(panel, TENDENCIAS_POTENCIA_TOTAL) != 0;
    e->corriente = valorEntero(panel, TENDENCIAS_CORRIENTE) != 0;
    e->potencia = valorEntero(panel, TENDENCIAS_POTENCIA) != 0;
    e->energia = valorEntero(panel, TENDENCIAS_ENERGIA) != 0;
    char lista[128] = "";
    GetCtrlVal(panel, TENDENCIAS_CIRCUITOS, lista, sizeof lista);
    return LeerCircuitos(lista, &e->circuitos) == 1;
}

// Numbers in the tables and notes as the operator's language writes them.
char separadorDecimal() {
    int idioma = 2;
    if (Pruv_LeerIdioma(&idioma) < 0) idioma = 2;
    return DecimalSeparatorOfLanguage(idioma);
}

// The interval is never shorter than one read of the chosen quantities takes.
void ajustarIntervalo(int panel) {
    const double minimo = IntervaloMinimo(eleccion);
    double pedido = intervalo;
    GetCtrlVal(panel, TENDENCIAS_INTERVALO, &pedido);
    intervalo = std::max(pedido, minimo);
    if (intervalo != pedido) SetCtrlVal(panel, TENDENCIAS_INTERVALO, intervalo);
    // The number and its unit stay on one line (a no-break space).
    const std::string nota =
        TextoEntrada(TXT_INTERVALO_MINIMO) + ": " + FieldNumberText(minimo, 1, separadorDecimal()) + "\xA0s";
    SetCtrlVal(panel, TENDENCIAS_MINIMO, nota.c_str());
}

// Starts the chart over with the series of the present choice.
void empezarSeries(int panel) {
    series = SeriesDeEleccion(eleccion, etiqueta);
    eventos.clear();
    consumoDesdeMs = consumoHastaMs = 0;
    UI_ChartClear(panel, TENDENCIAS_GRAFICO);
    for (const SerieTendencia& s : series)
        UI_ChartAddSeries(panel, TENDENCIAS_GRAFICO, s.nombre.c_str(), s.unidad.c_str());
}

void agregarPunto(int panel, std::size_t k, double t, double v) {
    series[k].tiempos.push_back(t);
    series[k].valores.push_back(v);
    UI_ChartAppend(panel, TENDENCIAS_GRAFICO, static_cast<int>(k), &t, &v, 1);
}

void olvidarAntesDe(int panel, double tiempo) {
    for (SerieTendencia& s : series) {
        const auto n = std::lower_bound(s.tiempos.begin(), s.tiempos.end(), tiempo) - s.tiempos.begin();
        s.tiempos.erase(s.tiempos.begin(), s.tiempos.begin() + n);
        s.valores.erase(s.valores.begin(), s.valores.begin() + n);
    }
    UI_ChartDropBefore(panel, TENDENCIAS_GRAFICO, tiempo);
}

// The minimum, maximum and mean of each series over the span the chart shows.
void mostrarEstadisticas(int panel) {
    double desde = 0, hasta = 0;
    if (UI_ChartGetTimeRange(panel, TENDENCIAS_GRAFICO, &desde, &hasta) < 0) return;
    const char sep = separadorDecimal();
    std::vector<std::string> celdas;
    std::vector<const char*> punteros;
    // Rows are replaced in place while the series stay the same: the
    // operator's selection and scroll position stay too.
    if (filasEstadisticas != series.size()) {
        ClearListCtrl(panel, Controles_Tendencias.estadisticas);
        filasEstadisticas = 0;
    }
    for (std::size_t k = 0; k < series.size(); ++k) {
        celdas = FilaEstadistica(series[k], EstadisticaDeVentana(series[k], desde, hasta), sep);
        punteros.clear();
        for (const std::string& c : celdas) punteros.push_back(c.c_str());
        if (k < filasEstadisticas)
            UI_ListSetRow(panel, Controles_Tendencias.estadisticas, static_cast<int>(k), punteros.data(), static_cast<int>(punteros.size()));
        else
            UI_ListAddRow(panel, Controles_Tendencias.estadisticas, punteros.data(), static_cast<int>(punteros.size()));
    }
    filasEstadisticas = series.size();
}

// The energy used per period of the chosen step by each energy series shown.
void mostrarConsumo(int panel) {
    ticksDesdeConsumo = 0;
    ClearListCtrl(panel, Controles_Tendencias.consumo);
    int paso = CONSUMO_DIA;
    GetCtrlVal(panel, Controles_Tendencias.paso, &paso);
    std::int64_t desde = consumoDesdeMs, hasta = consumoHastaMs;
    if (desde == 0 && hasta == 0)  // live: the reads taken
        for (const SerieTendencia& s : series)
            if (!s.tiempos.empty()) {
                desde = std::llround(s.tiempos.front() * 1000.0);
                hasta = std::llround(s.tiempos.back() * 1000.0) + 1;
                break;
            }
    const PasoConsumo p = static_cast<PasoConsumo>(std::clamp(paso, 0, 2));
    const char sep = separadorDecimal();
    for (const FilaConsumo& f : ConsumoDeSeries(series, eventos, desde, hasta, p)) {
        const std::vector<std::string> celdas = CeldasConsumo(f, p, sep, etiqueta);
        std::vector<const char*> punteros;
        for (const std::string& c : celdas) punteros.push_back(c.c_str());
        UI_ListAddRow(panel, Controles_Tendencias.consumo, punteros.data(), static_cast<int>(punteros.size()));
    }
}

// The events of the period shown, marked on the time axis by their kind.
void marcarEventos(int panel) {
    std::vector<double> tiempos;
    std::vector<std::string> nombres;
    for (const EventoHistorial& e : eventos) {
        tiempos.push_back(static_cast<double>(e.tiempoMs) / 1000.0);
        const int entrada = e.tipo == EVENTO_CONFIGURACION ? TXT_TENDENCIAS_NOTA_CONFIGURACION
                            : e.tipo == EVENTO_CONTADOR    ? TXT_TENDENCIAS_NOTA_CONTADOR
                            : e.tipo == EVENTO_RELOJ       ? TXT_TENDENCIAS_RELOJ
                                                           : -1;
        nombres.push_back(entrada >= 0 ? TextoEntrada(entrada) : Utf8ToCp1252(e.tipo));
    }
    std::vector<const char*> punteros;
    for (const std::string& n : nombres) punteros.push_back(n.c_str());
    UI_ChartSetMarks(panel, TENDENCIAS_GRAFICO, tiempos.data(), punteros.data(), static_cast<int>(punteros.size()));
}

// The controls beside the chart, in the operator's language: the window
// grows to the right by a column for the tables, and the value zoom buttons
// go along the bottom between the exports and Close. The whole window fits
// a screen 1280 pixels wide; made larger, the chart takes the room.
void agregarTablas(int panel) {
    constexpr int ANCHO_COLUMNA = 420;
    int ancho = 0, izquierda = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, &ancho);
    SetPanelAttribute(panel, ATTR_WIDTH, ancho + ANCHO_COLUMNA);
    GetCtrlAttribute(panel, TENDENCIAS_CERRAR, ATTR_LEFT, &izquierda);
    SetCtrlAttribute(panel, TENDENCIAS_CERRAR, ATTR_LEFT, izquierda + ANCHO_COLUMNA);
    ControlesTendencias& c = Controles_Tendencias;
    auto lugar = [panel](int control, int ancho_, int alto) {
        SetCtrlAttribute(panel, control, ATTR_WIDTH, ancho_);
        SetCtrlAttribute(panel, control, ATTR_HEIGHT, alto);
    };
    c.estadisticas = NewCtrl(panel, CTRL_LIST, "", 10, ancho);
    lugar(c.estadisticas, ANCHO_COLUMNA - 12, 236);
    c.paso = NewCtrl(panel, CTRL_RING, TextoEntrada(TXT_TENDENCIAS_CONSUMO_POR).c_str(), 272, ancho);
    lugar(c.paso, 160, 26);
    c.consumo = NewCtrl(panel, CTRL_LIST, "", 306, ancho);
    lugar(c.consumo, ANCHO_COLUMNA - 12, 274);
    const struct {
        int* control;
        int entrada, izquierda, ancho;
    } botones[] = {{&c.valoresMas, TXT_TENDENCIAS_VALORES_MAS, 540, 100},
                   {&c.valoresMenos, TXT_TENDENCIAS_VALORES_MENOS, 648, 100},
                   {&c.ajustarValores, TXT_TENDENCIAS_AJUSTAR_VALORES, 756, 140}};
    for (const auto& b : botones) {
        *b.control = NewCtrl(panel, CTRL_COMMAND_BUTTON, TextoEntrada(b.entrada).c_str(), 594, b.izquierda);
        lugar(*b.control, b.ancho, 32);
        InstallCtrlCallback(panel, *b.control, Tendencias_ZoomValores, nullptr);
    }
    InstallCtrlCallback(panel, c.paso, Tendencias_Paso, nullptr);
    InstallCtrlCallback(panel, TENDENCIAS_GRAFICO, Tendencias_Grafico, nullptr);

    const std::string e[] = {TextoEntrada(TXT_TENDENCIAS_SERIE), TextoEntrada(TXT_TENDENCIAS_MINIMO),
                             TextoEntrada(TXT_TENDENCIAS_MAXIMO), TextoEntrada(TXT_TENDENCIAS_MEDIA)};
    const char* estadisticas[] = {e[0].c_str(), e[1].c_str(), e[2].c_str(), e[3].c_str()};
    UI_ListSetColumns(panel, c.estadisticas, estadisticas, 4);
    const std::string t[] = {TextoEntrada(TXT_TENDENCIAS_PERIODO), TextoEntrada(TXT_TENDENCIAS_CIRCUITO), "kWh",
                             TextoEntrada(TXT_TENDENCIAS_COBERTURA), TextoEntrada(TXT_TENDENCIAS_NOTAS)};
    const char* consumo[] = {t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(), t[4].c_str()};
    UI_ListSetColumns(panel, c.consumo, consumo, 5);
    for (int paso : {CONSUMO_DIA, CONSUMO_SEMANA, CONSUMO_MES})
        InsertListItem(panel, c.paso, -1, TextoEntrada(TXT_TENDENCIAS_DIA + paso).c_str(), paso);
    SetCtrlVal(panel, c.paso, static_cast<int>(CONSUMO_DIA));

    const struct {
        int control, anclaje;
    } anclajes[] = {{TENDENCIAS_GRAFICO, ANCHOR_GROWS_WIDE | ANCHOR_GROWS_TALL},
                    {TENDENCIAS_EXPORTAR_PNG, ANCHOR_MOVES_DOWN},
                    {TENDENCIAS_EXPORTAR_CSV, ANCHOR_MOVES_DOWN},
                    {c.valoresMas, ANCHOR_MOVES_DOWN},
                    {c.valoresMenos, ANCHOR_MOVES_DOWN},
                    {c.ajustarValores, ANCHOR_MOVES_DOWN},
                    {TENDENCIAS_CERRAR, ANCHOR_MOVES_DOWN | ANCHOR_MOVES_RIGHT},
                    {c.estadisticas, ANCHOR_MOVES_RIGHT},
                    {c.paso, ANCHOR_MOVES_RIGHT},
                    {c.consumo, ANCHOR_MOVES_RIGHT | ANCHOR_GROWS_TALL}};
    for (const auto& a : anclajes) SetCtrlAttribute(panel, a.control, ATTR_ANCHOR, a.anclaje);
    SetPanelAttribute(panel, ATTR_SIZABLE, 1);
}

void avisarEleccion() { MessagePopup("Error", TextoEntrada(TXT_ELEGIR_MAGNITUD).c_str()); }

void detenerLectura(int panel) {
    DetenerTemporizador(panel, TENDENCIAS_TIMER);
    if (valorEntero(panel, TENDENCIAS_EN_VIVO) != 0) SetCtrlVal(panel, TENDENCIAS_EN_VIVO, 0);
}

void cerrarHistorial() {
    Historial_Cerrar(historial);
    historial = nullptr;
}

// Local time as the From and To fields show it, and back.
std::string fechaLocal(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char out[24] = "";
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
    return out;
}

// "YYYY-MM-DD HH:MM:SS" (the time may be left out, or given without seconds)
// as local time; false for anything else, including a day or an hour that
// does not exist.
bool leerFecha(int panel, int control, std::int64_t* ms) {
    char campo[64] = "";
    GetCtrlVal(panel, control, campo, sizeof campo);
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, fin = 0;
    const int leidos = std::sscanf(campo, " %4d-%2d-%2d%n %2d:%2d%n:%2d%n", &ano, &mes, &dia, &fin, &hora, &minuto, &fin,
                                   &segundo, &fin);
    if (leidos != 3 && leidos != 5 && leidos != 6) return false;
    for (const char* resto = campo + fin; *resto != '\0'; ++resto)
        if (*resto != ' ') return false;
    std::tm local{};
    local.tm_year = ano - 1900, local.tm_mon = mes - 1, local.tm_mday = dia;
    local.tm_hour = hora, local.tm_min = minuto, local.tm_sec = segundo;
    local.tm_isdst = -1;
    std::tm pedido = local;
    const std::time_t t = std::mktime(&local);
    // mktime moves a 31 April to 1 May: such a date was not a date.
    if (t == static_cast<std::time_t>(-1) || local.tm_mday != pedido.tm_mday || local.tm_mon != pedido.tm_mon ||
        hora > 23 || minuto > 59 || segundo > 59)
        return false;
    *ms = static_cast<std::int64_t>(t) * 1000;
    return true;
}

// The From and To fields; false, after saying which field is wrong and why.
bool leerPeriodo(int panel, std::int64_t* desde, std::int64_t* hasta) {
    const struct {
        int control, nombre;
        std::int64_t* ms;
    } campos[] = {{TENDENCIAS_DESDE, TXT_DESDE, desde}, {TENDENCIAS_HASTA, TXT_HASTA, hasta}};
    for (const auto& c : campos)
        if (!leerFecha(panel, c.control, c.ms)) {
            MessagePopup("Error", TextoConMarcas(TextoEntrada(TXT_FECHA_INVALIDA), {TextoEntrada(c.nombre)}).c_str());
            return false;
        }
    *hasta += 999;  // To takes in the whole of its second
    if (*desde > *hasta) {
        MessagePopup("Error", TextoEntrada(TXT_DESDE_DESPUES_HASTA).c_str());
        return false;
    }
    return true;
}

void mostrarPeriodoGuardado(int panel) {
    int medidor = 0;
    if (GetCtrlVal(panel, TENDENCIAS_MEDIDOR, &medidor) < 0) return;
    std::int64_t desde = 0, hasta = 0;
    if (Historial_Periodo(historial, medidor, &desde, &hasta) != HISTORIAL_OK) return;
    SetCtrlVal(panel, TENDENCIAS_DESDE, fechaLocal(desde).c_str());
    SetCtrlVal(panel, TENDENCIAS_HASTA, fechaLocal(hasta + 999).c_str());
}

// The meter read live: its Modbus unit and the link ("unit 1, TCP 127.0.0.1:5020").
std::string enlaceLeido() {
    std::string texto = TextoEntrada(TXT_UNIDAD_MODBUS) + " " + std::to_string(Identidad) + ", ";
    if (Puerto == PUERTO_TCP) return texto + "TCP " + IP + ":" + std::to_string(TCP_Puerto);
    return texto + "COM" + std::to_string(Puerto);
}

// What the exported picture says above the chart: the meter, and the span
// shown with its time zone (the chart's times are local).
std::string leyendaDeExportacion(int panel) {
    double desde = 0, hasta = 0;
    UI_ChartGetTimeRange(panel, TENDENCIAS_GRAFICO, &desde, &hasta);
    const std::time_t t = static_cast<std::time_t>(desde);
    std::tm local{};
    localtime_r(&t, &local);
    char zona[64] = "";
    std::strftime(zona, sizeof zona, "UTC%z %Z", &local);
    std::string z = zona;
    if (z.size() >= 8 && z[3] != ' ') z.insert(6, ":");  // UTC+0100 -> UTC+01:00
    const std::string periodo = fechaLocal(static_cast<std::int64_t>(desde * 1000.0)) + " - " +
                                fechaLocal(static_cast<std::int64_t>(hasta * 1000.0));
    return TextoEntrada(TXT_MEDIDOR) + ": " + (origen.empty() ? std::string("-") : origen) + "\n" + periodo + " (" +
           TextoEntrada(TXT_HORA_LOCAL) + ", " + z + ")";
}

bool elegirArchivo(int guardar, const char* nombre, const char* filtro, int entradaTitulo, char* ruta, std::size_t tam) {
    return FileSelectPopup(nombre, filtro, TextoEntrada(entradaTitulo).c_str(), guardar, ruta, tam) == 1;
}

}  // namespace

void KAVRO_TENDENCIAS(int, int, void*, int) {
    if (Panel_Tendencias > 0) {
        DisplayPanel(Panel_Tendencias);  // one window; bring it forward
        return;
    }
    const int panel = LoadPanel(0, "KAVRO.uir", PANEL_TENDENCIAS);
    if (panel < 0) {
        MessagePopup("Error", UI_LastError());
        return;
    }
    Panel_Tendencias = panel;
    LineaDeEstado_Agregar(panel, LINEA_SONDEO_CONTINUO);
    KAVRO_Poner_Etiquetas_TENDENCIAS(panel, etiqueta);
    agregarTablas(panel);
    filasEstadisticas = 0;
    leerEleccion(panel, &eleccion);
    ajustarIntervalo(panel);
    series.clear();
    DisplayPanel(panel);
}
UI_CALLBACK(KAVRO_TENDENCIAS);

int Tendencias_Magnitudes(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    EleccionTendencias nueva;
    if (!leerEleccion(panel, &nueva)) {
        avisarEleccion();
        return 0;
    }
    eleccion = nueva;
    ajustarIntervalo(panel);
    // While reading live, a new choice starts a new plot.
    if (valorEntero(panel, TENDENCIAS_EN_VIVO) != 0) empezarSeries(panel);
    return 0;
}
UI_CALLBACK(Tendencias_Magnitudes);

int Tendencias_Intervalo(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ajustarIntervalo(panel);
    return 0;
}
UI_CALLBACK(Tendencias_Intervalo);

int Tendencias_EnVivo(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (valorEntero(panel, TENDENCIAS_EN_VIVO) == 0) {
        DetenerTemporizador(panel, TENDENCIAS_TIMER);
        return 0;
    }
    if (!leerEleccion(panel, &eleccion) || SeriesDeEleccion(eleccion, etiqueta).empty()) {
        SetCtrlVal(panel, TENDENCIAS_EN_VIVO, 0);
        avisarEleccion();
        return 0;
    }
    ajustarIntervalo(panel);
    empezarSeries(panel);
    origen = enlaceLeido();
    UI_ChartSetTimeRange(panel, TENDENCIAS_GRAFICO, 0, 0);  // follow the reads
    mostrarEstadisticas(panel);
    mostrarConsumo(panel);
    SetCtrlAttribute(panel, TENDENCIAS_TIMER, ATTR_INTERVAL, intervalo);
    ReanudarTemporizador(panel, TENDENCIAS_TIMER);
    return 0;
}
UI_CALLBACK(Tendencias_EnVivo);

int Tendencias_timeloop(int panel, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, TENDENCIAS_TIMER);
    const double inicio = ahora();
    float datos[kavro::LEN_DATOS_TOTAL] = {};
    float energia[kavro::LEN_ENERGIA] = {};
    int resultado = 1;
    if (NecesitaDatosTotal(eleccion)) resultado = Pruv_KAVRO_Datos_Total(Puerto, Identidad, datos, Telefono, TCP_Puerto, IP);
    if (resultado == 1 && NecesitaEnergia(eleccion))
        resultado = Pruv_KAVRO_Energia(Puerto, Identidad, energia, Telefono, TCP_Puerto, IP);
    if (panel != Panel_Tendencias) return 0;  // closed while a message box held the read
    // A failed read is a gap in every series, never a value.
    for (std::size_t k = 0; k < series.size(); ++k)
        agregarPunto(panel, k, inicio, resultado == 1 ? ValorDeSerie(series[k], datos, energia) : std::nan(""));
    if (!series.empty() && !series[0].tiempos.empty() && inicio - series[0].tiempos.front() > VENTANA_EN_VIVO + TANDA_OLVIDO)
        olvidarAntesDe(panel, inicio - VENTANA_EN_VIVO);
    mostrarEstadisticas(panel);
    if (NecesitaEnergia(eleccion) && ++ticksDesdeConsumo >= TICKS_POR_CONSUMO) mostrarConsumo(panel);
    if (resultado == 1) {
        LineaDeEstado_LecturaCorrecta(panel);
    } else {
        LineaDeEstado_LecturaFallida(panel);
        // A link that is off, or that the server closed, stays so until the
        // operator switches it on again: no read could go out.
        const EstadoDelEnlace& enlace = Pruv_Estado_Enlace();
        if (!enlace.abierto || enlace.cerradoPorElServidor) detenerLectura(panel);
    }
    if (valorEntero(panel, TENDENCIAS_EN_VIVO) == 0) return 0;
    // The next read starts one interval after this one started.
    SetCtrlAttribute(panel, TENDENCIAS_TIMER, ATTR_INTERVAL, std::max(0.05, intervalo - (ahora() - inicio)));
    ReanudarTemporizador(panel, TENDENCIAS_TIMER);
    return 0;
}
UI_CALLBACK(Tendencias_timeloop);

int Tendencias_AbrirHistorial(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    char ruta[1024] = "";
    if (!elegirArchivo(0, "", "SQLite (*.sqlite *.db);;* (*)", TXT_ABRIR_HISTORIAL, ruta, sizeof ruta)) return 0;
    cerrarHistorial();
    std::vector<MedidorHistorial> medidores;
    if (Historial_Abrir(ruta, true, &historial) != HISTORIAL_OK ||
        Historial_Medidores(historial, &medidores) != HISTORIAL_OK) {
        const std::string aviso = TextoEntrada(TXT_HISTORIAL_NO_ABRE) + ":\n" + ruta + "\n" + Historial_UltimoError(historial);
        cerrarHistorial();
        MessagePopup("Error", aviso.c_str());
        return 0;
    }
    // A damaged file still opens: what can be read is shown, and what cannot
    // is named when a period is shown.
    if (Historial_Comprobar(historial) == HISTORIAL_ERROR_DANADO)
        MessagePopup(TextoEntrada(TXT_TENDENCIAS).c_str(),
                     (TextoEntrada(TXT_HISTORIAL_DANADO) + "\n" + ruta).c_str());
    detenerLectura(panel);
    ClearListCtrl(panel, TENDENCIAS_MEDIDOR);
    for (const MedidorHistorial& m : medidores)
        InsertListItem(panel, TENDENCIAS_MEDIDOR, -1, m.nombre.c_str(), m.id);
    medidoresDelHistorial = medidores;
    for (int control : {TENDENCIAS_MEDIDOR, TENDENCIAS_DESDE, TENDENCIAS_HASTA, TENDENCIAS_MOSTRAR})
        SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    mostrarPeriodoGuardado(panel);
    return 0;
}
UI_CALLBACK(Tendencias_AbrirHistorial);

int Tendencias_MostrarPeriodo(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || historial == nullptr) return 0;
    EleccionTendencias e;
    std::int64_t desde = 0, hasta = 0;
    int medidor = 0;
    if (!leerEleccion(panel, &e) || SeriesDeEleccion(e, etiqueta).empty() ||
        GetCtrlVal(panel, TENDENCIAS_MEDIDOR, &medidor) < 0) {
        avisarEleccion();
        return 0;
    }
    if (!leerPeriodo(panel, &desde, &hasta)) return 0;
    detenerLectura(panel);
    eleccion = e;
    empezarSeries(panel);
    origen.clear();
    for (const MedidorHistorial& m : medidoresDelHistorial)
        if (m.id == medidor) origen = m.nombre;
    std::size_t puntos = 0;
    std::vector<PuntoHistorial> leidos;
    std::vector<PeriodoHistorial> ilegibles;
    std::string noLeido;  // "series: from - to" lines
    for (std::size_t k = 0; k < series.size(); ++k) {
        if (Historial_Leer(historial, medidor, series[k].magnitud.c_str(), series[k].circuito, desde, hasta, &leidos,
                           &ilegibles) != HISTORIAL_OK) {
            noLeido += "\n" + series[k].nombre + ": " + Historial_UltimoError(historial);
            continue;
        }
        for (const PeriodoHistorial& p : ilegibles)
            noLeido += "\n" + series[k].nombre + ": " + fechaLocal(p.desdeMs) + " - " + fechaLocal(p.hastaMs);
        for (const PuntoHistorial& p : leidos) {
            series[k].tiempos.push_back(static_cast<double>(p.tiempoMs) / 1000.0);
            series[k].valores.push_back(p.valor);  // a gap is NaN
        }
        puntos += leidos.size();
        UI_ChartAppend(panel, TENDENCIAS_GRAFICO, static_cast<int>(k), series[k].tiempos.data(),
                       series[k].valores.data(), static_cast<int>(series[k].tiempos.size()));
    }
    UI_ChartSetTimeRange(panel, TENDENCIAS_GRAFICO, static_cast<double>(desde) / 1000.0,
                         static_cast<double>(hasta) / 1000.0);
    // The meter's events of the period: on the time axis, in the CSV, and
    // as notes of the periods of consumption they fall in.
    if (Historial_Eventos(historial, medidor, desde, hasta, &eventos) != HISTORIAL_OK) eventos.clear();
    marcarEventos(panel);
    consumoDesdeMs = desde, consumoHastaMs = hasta + 1;
    mostrarEstadisticas(panel);
    mostrarConsumo(panel);
    if (!noLeido.empty())
        MessagePopup(TextoEntrada(TXT_TENDENCIAS).c_str(), (TextoEntrada(TXT_PERIODOS_ILEGIBLES) + noLeido).c_str());
    else if (puntos == 0)
        MessagePopup(TextoEntrada(TXT_TENDENCIAS).c_str(), TextoEntrada(TXT_PERIODO_VACIO).c_str());
    return 0;
}
UI_CALLBACK(Tendencias_MostrarPeriodo);

int Tendencias_ExportarPNG(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    char ruta[1024] = "";
    if (!elegirArchivo(1, "trends.png", "PNG (*.png)", TXT_EXPORTAR_PNG, ruta, sizeof ruta)) return 0;
    UI_ChartSetCaption(panel, TENDENCIAS_GRAFICO, leyendaDeExportacion(panel).c_str());
    if (UI_ChartExportPng(panel, TENDENCIAS_GRAFICO, ruta) < 0)
        MessagePopup("Error", (TextoEntrada(TXT_ARCHIVO_NO_ESCRIBE) + ":\n" + ruta).c_str());
    return 0;
}
UI_CALLBACK(Tendencias_ExportarPNG);

int Tendencias_ExportarCSV(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    char ruta[1024] = "";
    if (!elegirArchivo(1, "trends.csv", "CSV (*.csv)", TXT_EXPORTAR_CSV, ruta, sizeof ruta)) return 0;
    if (EscribirCSVTendencias(ruta, series, nullptr, &eventos) != 1)
        MessagePopup("Error", (TextoEntrada(TXT_ARCHIVO_NO_ESCRIBE) + ":\n" + ruta).c_str());
    return 0;
}
UI_CALLBACK(Tendencias_ExportarCSV);

int KAVRO_Terminar_Tendencias(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_Tendencias) Panel_Tendencias = 0;
    DiscardPanel(panel);
    cerrarHistorial();
    series.clear();
    eventos.clear();
    origen.clear();
    Controles_Tendencias = ControlesTendencias{};
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_Tendencias);

// The operator changed what the chart shows (span, hidden series, zoom).
int Tendencias_Grafico(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) mostrarEstadisticas(panel);
    return 0;
}
UI_CALLBACK(Tendencias_Grafico);

int Tendencias_Paso(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) mostrarConsumo(panel);
    return 0;
}
UI_CALLBACK(Tendencias_Paso);

// Value zoom: in, out, or back to fitting the values shown.
int Tendencias_ZoomValores(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const ControlesTendencias& c = Controles_Tendencias;
    const double factor = control == c.valoresMas ? 0.8 : control == c.valoresMenos ? 1.25 : 0.0;
    UI_ChartZoomValues(panel, TENDENCIAS_GRAFICO, factor);
    return 0;
}
UI_CALLBACK(Tendencias_ZoomValores);
