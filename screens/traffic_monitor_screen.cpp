/*
 * Frames and summaries handed in while a window is open are queued in the caller's MonitorTrafico,
 * and a short timer later moves them to two text boxes. Handing something in starts the timer if
 * it is idle; the tick stops it again and shows everything waiting in one go, so a quiet link
 * causes no ticks. Pausing holds back the frame lines but not the summary. The button callbacks
 * and the timer work on the same structure through its address, and closing empties it before
 * telling the program.
 */
#include "screens/traffic_monitor_screen.h"

#include <string>
#include <tuple>
#include <vector>

#include "platform/text.h"
#include "platform/ui.h"
#include "platform/whole_file.h"

namespace {

// Lines wait this long, in seconds, before the event loop shows them: the
// caller is the link, in the middle of a transaction.
constexpr double INTERVALO_MOSTRAR = 0.1;

// The window's layout, in pixels.
constexpr int ANCHO = 900, ALTO = 600;
constexpr int MARGEN = 12, HUECO = 8, ALTO_BOTON = 30;
constexpr int ALTO_RESUMEN = 170;  // the summary: a table of a few units and its advice

// Reads the toggle button itself, so there is no second pause flag to keep in step with it.
bool EnPausa(const MonitorTrafico& m) {
    int pausa = 0;
    GetCtrlVal(m.panel, m.pausa, &pausa);
    return pausa != 0;
}

// Shows the lines waiting, unless paused: then they wait on, so that copy
// and save take what the operator sees.
void Mostrar(MonitorTrafico& m) {
    // One tick per batch: the next line or summary handed in starts the timer again.
    SetCtrlAttribute(m.panel, m.reloj, ATTR_ENABLED, 0);
    // Comes before the pause test below, so a new summary shows even while the frame lines are
    // held.
    if (m.resumenNuevo) {
        m.resumenNuevo = false;
        std::string texto = m.resumenPendiente;
        // Drops one final line end, which would otherwise leave an empty last line: "a\nb\n" shows
        // as "a\nb".
        if (!texto.empty() && texto.back() == '\n') texto.pop_back();
        SetCtrlVal(m.panel, m.resumen, texto.c_str());
    }
    if (EnPausa(m) || m.pendientes.empty()) return;
    std::string lineas;
    // Joined with line ends only between lines, so the box is updated once however many are
    // waiting.
    for (const std::string& l : m.pendientes) {
        if (!lineas.empty()) lineas += '\n';
        lineas += l;
    }
    m.pendientes.clear();
    UI_TextBoxAppend(m.panel, m.texto, lineas.c_str());
}

// What the window shows, as a UTF-8 text file (one line each).
void Guardar(MonitorTrafico& m) {
    char titulo[256] = "", ruta[1024] = "";
    GetPanelAttribute(m.panel, ATTR_TITLE, titulo, sizeof titulo);
    if (FileSelectPopup("traffic.txt", "", titulo, 1, ruta, sizeof ruta) != 1) return;
    std::size_t largo = 0;
    // The length is asked for first because the text has no fixed size; the buffer has one more
    // byte for the terminator.
    if (UI_TextBoxLength(m.panel, m.texto, &largo) < 0) return;
    std::vector<char> texto(largo + 1);
    GetCtrlVal(m.panel, m.texto, texto.data(), texto.size());
    std::string contenido = Cp1252ToUtf8(texto.data()) + "\n";
#ifdef _WIN32
    std::string conCr;
    // A text box line ends in '\n' alone; here "a\nb\n" becomes "a\r\nb\r\n".
    for (char c : contenido) conCr += c == '\n' ? std::string("\r\n") : std::string(1, c);
    contenido = conCr;
#endif
    std::string motivo;
    EscribirArchivoEntero(ruta, contenido, motivo);
}

MonitorTrafico& De(void* datos) { return *static_cast<MonitorTrafico*>(datos); }

// The pause ends: the lines that came meanwhile show.
int AlPausar(int, int, int event, void* datos, int, int) {
    if (event == EVENT_COMMIT) Mostrar(De(datos));
    return 0;
}

// The waiting lines go too, or the next tick would bring back frames from before the clearing. The
// summary stays.
int AlBorrar(int panel, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    De(datos).pendientes.clear();
    SetCtrlVal(panel, De(datos).texto, "");
    return 0;
}

// Only tells the program; the summary box keeps its text until MonitorTrafico_Resumen hands in
// another.
int AlReiniciar(int, int, int event, void* datos, int, int) {
    if (event == EVENT_COMMIT && De(datos).alReiniciar != nullptr) De(datos).alReiniciar();
    return 0;
}

// Lines still waiting for the tick are shown first, so the copy includes them unless the window is
// paused.
int AlCopiar(int panel, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    Mostrar(De(datos));
    UI_TextBoxCopy(panel, De(datos).texto);
    return 0;
}

int AlGuardar(int, int, int event, void* datos, int, int) {
    if (event != EVENT_COMMIT) return 0;
    Mostrar(De(datos));
    Guardar(De(datos));
    return 0;
}

int AlCerrar(int, int, int event, void* datos, int, int) {
    if (event == EVENT_COMMIT) MonitorTrafico_Cerrar(De(datos));
    return 0;
}

int AlTick(int, int, int event, void* datos, int, int) {
    if (event == EVENT_TIMER_TICK) Mostrar(De(datos));
    return 0;
}

int Boton(int panel, int estilo, const char* rotulo, const char* nombre, int izquierda, CtrlCallbackPtr alPulsar,
          void* datos) {
    const int b = NewCtrl(panel, estilo, rotulo, ALTO - MARGEN - ALTO_BOTON, izquierda);
    SetCtrlAttribute(panel, b, ATTR_AUTOMATION_NAME, nombre);
    InstallCtrlCallback(panel, b, alPulsar, datos);
    SetCtrlAttribute(panel, b, ATTR_ANCHOR, ANCHOR_MOVES_DOWN);
    return b;
}

int Ancho(int panel, int control) {
    int ancho = 0;
    GetCtrlAttribute(panel, control, ATTR_WIDTH, &ancho);
    return ancho;
}

}  // namespace

int MonitorTrafico_Abrir(MonitorTrafico& m, const TextosMonitor& t, MonitorCerradoPtr alCerrar,
                         MonitorReiniciarPtr alReiniciar) {
    // A window already open is only displayed again; the texts and callbacks of this call are not
    // used.
    if (m.panel > 0) return DisplayPanel(m.panel) < 0 ? -1 : 1;
    const int panel = NewPanel(0, t.titulo, VAL_AUTO_CENTER, VAL_AUTO_CENTER, ALTO, ANCHO);
    // Tested before m is touched, so a failed opening leaves it closed.
    if (panel < 0) return -1;
    m.panel = panel;
    m.alCerrar = alCerrar;
    m.alReiniciar = alReiniciar;
    m.pendientes.clear();
    m.resumenPendiente.clear();
    m.resumenNuevo = false;
    SetPanelAttribute(panel, ATTR_AUTOMATION_NAME, "trafficMonitor");

    m.texto = NewCtrl(panel, CTRL_TEXT_BOX, "", MARGEN, MARGEN);
    SetCtrlAttribute(panel, m.texto, ATTR_AUTOMATION_NAME, "frames");
    SetCtrlAttribute(panel, m.texto, ATTR_MAX_LINES, MONITOR_MAX_LINEAS);
    SetCtrlAttribute(panel, m.texto, ATTR_WIDTH, ANCHO - 2 * MARGEN);
    // What the other rows leave: 600 - 24 - 16 - 30 - 170 = 360 pixels. The box spans 12 to 372,
    // the summary 380 to 550, and the buttons start at 558.
    SetCtrlAttribute(panel, m.texto, ATTR_HEIGHT, ALTO - 2 * MARGEN - 2 * HUECO - ALTO_BOTON - ALTO_RESUMEN);
    SetCtrlAttribute(panel, m.texto, ATTR_ANCHOR, ANCHOR_GROWS_WIDE | ANCHOR_GROWS_TALL);

    m.resumen = NewCtrl(panel, CTRL_TEXT_BOX, "", ALTO - MARGEN - HUECO - ALTO_BOTON - ALTO_RESUMEN, MARGEN);
    SetCtrlAttribute(panel, m.resumen, ATTR_AUTOMATION_NAME, "busSummary");
    SetCtrlAttribute(panel, m.resumen, ATTR_WIDTH, ANCHO - 2 * MARGEN);
    SetCtrlAttribute(panel, m.resumen, ATTR_HEIGHT, ALTO_RESUMEN);
    SetCtrlAttribute(panel, m.resumen, ATTR_ANCHOR, ANCHOR_GROWS_WIDE | ANCHOR_MOVES_DOWN);

    void* datos = &m;
    m.pausa = Boton(panel, CTRL_TOGGLE_BUTTON, t.pausa, "pause", MARGEN, AlPausar, datos);
    int izquierda = MARGEN + Ancho(panel, m.pausa) + HUECO;
    // Each button starts where the previous one ends plus the gap, using its width as read back.
    // Without a reset text that button is still made, with an empty label.
    for (const auto& [rotulo, nombre, alPulsar] :
         {std::tuple{t.borrar, "clear", &AlBorrar}, std::tuple{t.copiar, "copy", &AlCopiar},
          std::tuple{t.guardar, "save", &AlGuardar}, std::tuple{t.reiniciar ? t.reiniciar : "", "resetSummary", &AlReiniciar}})
        izquierda += Ancho(panel, Boton(panel, CTRL_COMMAND_BUTTON, rotulo, nombre, izquierda, alPulsar, datos)) + HUECO;
    // Made at the left edge and then moved, since its width is known only once it exists.
    const int cerrar = Boton(panel, CTRL_COMMAND_BUTTON, t.cerrar, "close", 0, AlCerrar, datos);
    SetCtrlAttribute(panel, cerrar, ATTR_LEFT, ANCHO - MARGEN - Ancho(panel, cerrar));
    SetCtrlAttribute(panel, cerrar, ATTR_ANCHOR, ANCHOR_MOVES_DOWN | ANCHOR_MOVES_RIGHT);
    // The close box and Escape press Close; the window opens with it focused.
    SetPanelAttribute(panel, ATTR_CLOSE_CTRL, cerrar);
    SetPanelAttribute(panel, ATTR_SIZABLE, 1);

    m.reloj = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
    SetCtrlAttribute(panel, m.reloj, ATTR_INTERVAL, INTERVALO_MOSTRAR);
    // The frames of a long wait (a silent meter) show while it lasts.
    SetCtrlAttribute(panel, m.reloj, ATTR_TICKS_DURING_LINK_WAITS, 1);
    InstallCtrlCallback(panel, m.reloj, AlTick, datos);

    DisplayPanel(panel);
    return 1;
}

// Closed by any means (button, Escape, the close box): the program stops
// watching at once.
void MonitorTrafico_Cerrar(MonitorTrafico& m) {
    if (m.panel <= 0) return;
    DiscardPanel(m.panel);
    m.panel = 0;
    m.pendientes.clear();
    m.resumenPendiente.clear();
    m.resumenNuevo = false;
    m.alReiniciar = nullptr;
    // Taken out and cleared before the call, which comes last: the callback finds the monitor
    // closed, and nothing here runs after it to undo a reopening.
    const MonitorCerradoPtr alCerrar = m.alCerrar;
    m.alCerrar = nullptr;
    if (alCerrar != nullptr) alCerrar();
}

void MonitorTrafico_Linea(MonitorTrafico& m, const char* linea) {
    if (m.panel <= 0 || linea == nullptr) return;
    m.pendientes.emplace_back(linea);
    // The 5001st waiting line pushes out the first, so a long pause cannot grow the queue without
    // end.
    if (m.pendientes.size() > static_cast<std::size_t>(MONITOR_MAX_LINEAS)) m.pendientes.pop_front();
    // A running timer is left alone: its tick shows these lines too.
    int esperando = 0;
    GetCtrlAttribute(m.panel, m.reloj, ATTR_ENABLED, &esperando);
    // While paused a tick would show no lines, so none is started; AlPausar shows them when the
    // pause ends.
    if (!esperando && !EnPausa(m)) SetCtrlAttribute(m.panel, m.reloj, ATTR_ENABLED, 1);
}

void MonitorTrafico_Resumen(MonitorTrafico& m, const char* texto) {
    if (m.panel <= 0 || texto == nullptr) return;
    // Replaces a summary not shown yet: of several handed in before a tick, only the last appears.
    m.resumenPendiente = texto;
    m.resumenNuevo = true;
    int esperando = 0;
    GetCtrlAttribute(m.panel, m.reloj, ATTR_ENABLED, &esperando);
    // Started even while paused, unlike for lines, because Mostrar shows the summary regardless.
    if (!esperando) SetCtrlAttribute(m.panel, m.reloj, ATTR_ENABLED, 1);
}
