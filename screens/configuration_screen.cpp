// The Configuration screen: opening (the circuits' input currents must be
// readable, or the operator stays on the main window), the one read of every
// other record at the first timer tick, the output item selectors and closing.
#include "screens/configuration_screen.h"

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/navigation.h"
#include "screens/output_settings.h"
#include "screens/status_line.h"

// Circuit n keeps the low 16 bits of its configuration value at n - 1 and the high 16 bits at 33 +
// n: circuit 1 uses elements 0 and 34, circuit 33 uses 32 and 66.
ConfCT tabla_CT{};
// Each flag turns true only once its record has been read and shown. The ordinary save skips a
// record whose flag is false, so values that never came from the meter are not written to it.
bool Leida_ConfSalidas = false;
bool Leida_ConfDemanda = false;
bool Leida_ConfBasica = false;
bool Leida_ConfAlarma = false;
// No control shows this register, so its value is kept here and put back into the demand record
// when that is written.
unsigned Demanda_Registro_2126 = 0;
kavro::ConfigMedidor Config_Leida{};
std::time_t Hora_Config_Leida = 0;
// While true, a save goes through GuardarConfigImportada, which compares with the meter's
// configuration and writes the groups that differ. A failed write leaves it true, so the next save
// tries the import again; opening the screen clears it.
bool Importacion_Pendiente = false;
kavro::ConfigMedidor Config_Importada{};

int Panel_Configuracion = 0;

namespace {

// The item selector is the first of each output's three item controls.
constexpr ControlesSalida SALIDAS[2] = {
    {CONFIG_S1_AJUSTE_0, 0, CONFIG_S1_AJUSTE_1, {CONFIG_S1_ITEM, CONFIG_S1_ITEM_B, CONFIG_S1_ITEM_C},
     {CONFIG_S1_AJUSTE_3, CONFIG_S1_AJUSTE_4, CONFIG_S1_AJUSTE_5}},
    {CONFIG_S2_AJUSTE_0, 0, CONFIG_S2_AJUSTE_1, {CONFIG_S2_ITEM, CONFIG_S2_ITEM_B, CONFIG_S2_ITEM_C},
     {CONFIG_S2_AJUSTE_3, CONFIG_S2_AJUSTE_4, CONFIG_S2_AJUSTE_5}},
};
constexpr int ENTRADAS[4] = {CONFIG_ENTRADA_1, CONFIG_ENTRADA_2, CONFIG_ENTRADA_3, CONFIG_ENTRADA_4};

// A failed read ends the tick and leaves the timer stopped: the screen reads
// the meter once per opening.
int FinDeLectura(int panel) {
    ResetTimer(panel, CONFIG_TIMER);
    SetCtrlAttribute(panel, CONFIG_TIMER, ATTR_ENABLED, 0);
    LineaDeEstado_LecturaFallida(panel);
    return 0;
}

// Follows a change of an output's item: its two further displays, and the
// dimming of offsets +3..+5, which do not apply above item 4.
void CambiarItem(int panel, const ControlesSalida& ids) {
    int item = 0;
    GetCtrlVal(panel, ids.item[0], &item);
    SetCtrlVal(panel, ids.item[1], item);
    SetCtrlVal(panel, ids.item[2], item);
    // With a limit of 4, item 4 leaves the three settings usable and item 5 dims them.
    const int dim = item > static_cast<int>(kavro::SALIDA_ITEM_MAX_CON_AJUSTES) ? 1 : 0;
    for (const int control : ids.ajustes) SetCtrlAttribute(panel, control, ATTR_DIMMED, dim);
}

void MostrarDemanda(int panel, const float* demanda) {
    // The 0 holds the place of register 2126, which has no control; the loop passes over it, so
    // the later values still meet their own controls.
    const int controles[6] = {CONFIG_DEMANDA_0, CONFIG_DEMANDA_1, 0, CONFIG_DEMANDA_3, CONFIG_DEMANDA_4, CONFIG_DEMANDA_5};
    for (int k = 0; k < kavro::LEN_CONF_DEMANDA; ++k)
        if (controles[k] != 0) SetCtrlVal(panel, controles[k], static_cast<int>(static_cast<unsigned>(demanda[k])));
}

void MostrarBasica(int panel, const float* basica) {
    const int controles[3] = {CONFIG_BASICA_0, CONFIG_BASICA_1, CONFIG_BASICA_2};
    for (int k = 0; k < kavro::LEN_CONF_BASICA; ++k)
        SetCtrlVal(panel, controles[k], static_cast<int>(static_cast<unsigned>(basica[k])));
}

void MostrarAlarma(int panel, const float* alarma) {
    // Tenths of a volt: 2300 -> 230.0.
    SetCtrlVal(panel, CONFIG_ALARMA_1, static_cast<double>(alarma[0]) * 0.1);
    SetCtrlVal(panel, CONFIG_ALARMA_2, static_cast<double>(alarma[2]) * 0.1);
}

}  // namespace

// The rated currents need no flag: the screen does not open unless they were read.
bool ConfiguracionLeida() { return Leida_ConfSalidas && Leida_ConfDemanda && Leida_ConfBasica && Leida_ConfAlarma; }

// The rated currents come from tabla_CT and not from Config_Leida, so the result follows the table
// as it stands now.
kavro::ConfigMedidor ConfigDelMedidor() {
    kavro::ConfigMedidor c = Config_Leida;
    for (int n = 1; n <= kavro::CIRCUITOS; ++n)
        c.valores[kavro::IndiceCorrienteConfig(n)] =
            kavro::ValorCorriente(static_cast<unsigned>(tabla_CT[n - 1]), static_cast<unsigned>(tabla_CT[33 + n]));
    return c;
}

// Fills the fields only and leaves Config_Leida and the flags alone, so an imported file can be
// shown without passing for what the meter holds. The rated currents are unpacked into ct but not
// shown here; callers follow with MostrarCorrienteCircuito.
void MostrarConfiguracion(int panel, const kavro::ConfigMedidor& c) {
    ConfSalidas salidas{};
    ConfDemanda demanda{};
    ConfBasica basica{};
    ConfAlarma alarma{};
    ConfCT ct{};
    kavro::RegistrosDeConfig(c, salidas, demanda, basica, alarma, ct);
    for (int n = 0; n < 2; ++n) {
        MostrarAjustesSalida(panel, SALIDAS[n], salidas + n * kavro::SALIDA_AJUSTES);
        CambiarItem(panel, SALIDAS[n]);  // an item of 4 or less undims the offsets again
    }
    MostrarDemanda(panel, demanda);
    MostrarBasica(panel, basica);
    MostrarAlarma(panel, alarma);
}

int KAVRO_CONF(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Llamante = panel;
    const int nuevo = AbrirPanel(Panel_Llamante, PANEL_CONFIGURACION);
    if (nuevo < 0) return 0;  // the calling window is back and the fault shown
    Panel_Configuracion = nuevo;
    // Cleared before any read, so that records from an earlier opening cannot count as read in
    // this one.
    Leida_ConfSalidas = Leida_ConfDemanda = Leida_ConfBasica = Leida_ConfAlarma = false;
    Importacion_Pendiente = false;
    // Read before the panel is displayed: on failure the new panel is closed and control goes back
    // to the calling window.
    if (Pruv_KAVRO_Conf_CT(Puerto, Identidad, tabla_CT, Telefono, TCP_Puerto, IP) != 1) {
        CerrarPanel(Panel_Configuracion, Panel_Llamante);
        Panel_Configuracion = 0;
        return 0;
    }
    KAVRO_Poner_Etiquetas_CONFIGURACION(Panel_Configuracion, etiqueta);
    // The other records are read by KAVRO_Confi_timeloop, once the window is on display.
    SetCtrlAttribute(Panel_Configuracion, CONFIG_TIMER, ATTR_ENABLED, 1);
    DisplayPanel(Panel_Configuracion);
    return 0;
}
UI_CALLBACK(KAVRO_CONF);

// Reads the records one after another and stops at the first failure. Flags already set stay set,
// so those records can still be saved, while export and import need all four.
int KAVRO_Confi_timeloop(int panel, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    // Stopped before the first read, so that the timer does not start the whole sequence again.
    SetCtrlAttribute(panel, CONFIG_TIMER, ATTR_ENABLED, 0);

    ConfSalidas salidas{};
    if (Pruv_KAVRO_Leer_Salidas(Puerto, Identidad, salidas, Telefono, TCP_Puerto, IP) != 1) return FinDeLectura(panel);
    for (int n = 0; n < 2; ++n) MostrarAjustesSalida(panel, SALIDAS[n], salidas + n * kavro::SALIDA_AJUSTES);
    Leida_ConfSalidas = true;

    ConfDemanda demanda{};
    if (Pruv_KAVRO_Conf_Demanda(Puerto, Identidad, demanda, Telefono, TCP_Puerto, IP) != 1) return FinDeLectura(panel);
    MostrarDemanda(panel, demanda);
    Demanda_Registro_2126 = static_cast<unsigned>(demanda[2]);
    Leida_ConfDemanda = true;

    ConfBasica basica{};
    if (Pruv_KAVRO_Conf_Basica(Puerto, Identidad, basica, Telefono, TCP_Puerto, IP) != 1) return FinDeLectura(panel);
    MostrarBasica(panel, basica);
    Leida_ConfBasica = true;

    MostrarCorrienteCircuito(panel, 1);

    EstadoDigital entradas{};
    // A failure here or at the output contacts also leaves the alarm record unread, since that
    // comes last.
    if (Pruv_KAVRO_LeerEstado_DI(Puerto, Identidad, entradas, Telefono, TCP_Puerto, IP) != 1) return FinDeLectura(panel);
    // Bit i belongs to input i + 1: a value of 5 (binary 0101) sets inputs 1 and 3 to 1 and the
    // others to 0.
    for (int i = 0; i < 4; ++i) SetCtrlVal(panel, ENTRADAS[i], (entradas[0] >> i) & 1);

    EstadoDigital contactos{};
    if (Pruv_KAVRO_LeerEstado_D0(Puerto, Identidad, contactos, Telefono, TCP_Puerto, IP) != 1) return FinDeLectura(panel);
    SetCtrlVal(panel, CONFIG_SALIDA_1, contactos[0] & 1);
    SetCtrlVal(panel, CONFIG_SALIDA_2, (contactos[0] >> 1) & 1);

    ConfAlarma alarma{};
    if (Pruv_KAVRO_Leer_Conf_Alarm(Puerto, Identidad, alarma, Telefono, TCP_Puerto, IP) != 1) return FinDeLectura(panel);
    MostrarAlarma(panel, alarma);
    Leida_ConfAlarma = true;
    // Reached only when every read succeeded, so Config_Leida is filled from one complete pass.
    // The time noted next goes into the heading of an exported file.
    kavro::ConfigDeRegistros(salidas, demanda, basica, alarma, tabla_CT, Config_Leida);
    Hora_Config_Leida = std::time(nullptr);
    LineaDeEstado_LecturaCorrecta(panel);
    return 0;
}
UI_CALLBACK(KAVRO_Confi_timeloop);

int KAVRO_Item_D01(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) CambiarItem(panel, SALIDAS[0]);
    return 0;
}
UI_CALLBACK(KAVRO_Item_D01);

int KAVRO_Item_D02(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) CambiarItem(panel, SALIDAS[1]);
    return 0;
}
UI_CALLBACK(KAVRO_Item_D02);

int KAVRO_Terminar_programa_config(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    CerrarPanel(panel, Panel_Llamante);
    // Forgotten only if the closed panel is the one on record, so that a handle to another panel
    // is not lost.
    if (panel == Panel_Configuracion) Panel_Configuracion = 0;
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_config);
