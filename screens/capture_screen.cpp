#include "screens/capture_screen.h"

#include <string>

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/measurement_file.h"
#include "screens/navigation.h"
#include "screens/status_line.h"

int Panel_Tomadatos = 0;

int KAVRO_Tomadatos(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Llamante = panel;
    const int nuevo = AbrirPanel(Panel_Llamante, PANEL_TOMADATOS);
    if (nuevo < 0) return 0;
    Panel_Tomadatos = nuevo;
    KAVRO_Poner_Etiquetas_TOMADATOS(Panel_Tomadatos, etiqueta);
    // The file timer is running already: the resource loads it enabled.
    ReanudarTemporizador(Panel_Tomadatos, TOMADATOS_TIMER);
    DisplayPanel(Panel_Tomadatos);
    return 0;
}
UI_CALLBACK(KAVRO_Tomadatos);

int Tomadatos_timeloop(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, TOMADATOS_TIMER);
    float valores[kavro::LEN_DATOS_TOTAL];
    if (Pruv_KAVRO_Datos_Total(Puerto, Identidad, valores, Telefono, TCP_Puerto, IP) != 1) {
        LineaDeEstado_LecturaFallida(panel);
        return 0;  // the display stops here; the file capture goes on
    }
    if (panel != Panel_Tomadatos) return 0;  // closed while a message box held the read
    LineaDeEstado_LecturaCorrecta(panel);

    SetCtrlVal(panel, TOMADATOS_TENSION, static_cast<double>(valores[kavro::IDX_TENSION]));
    SetCtrlVal(panel, TOMADATOS_VALOR, static_cast<double>(valores[kavro::IDX_VALOR_140]));
    // Circuit c: current at c, power at 33+c.
    LlenarTablaCircuitos(panel, TOMADATOS_TAB, TOMADATOS_TABLA, valores, kavro::IdxCorriente(0), kavro::IdxPotencia(0));
    ReanudarTemporizador(panel, TOMADATOS_TIMER);
    return 0;
}
UI_CALLBACK(Tomadatos_timeloop);

// One record per tick. The file is opened only once both reads have
// succeeded, and the record goes out in one checked write, so a failed read
// leaves the file untouched and a file that cannot be written never gets part
// of a record. A failed read stops the file capture; a file that cannot be
// written is named on the status line with the reason, and tried again at the
// next tick, while the display goes on.
int Guardar_corrientes(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, TOMADATOS_TIMER_ARCHIVO);
    const HoraDelDia hora = HoraActual();
    float datos[kavro::LEN_DATOS_TOTAL];
    if (Pruv_KAVRO_Datos_Total(Puerto, Identidad, datos, Telefono, TCP_Puerto, IP) != 1) return 0;
    float energia[kavro::LEN_ENERGIA];
    if (Pruv_KAVRO_Energia(Puerto, Identidad, energia, Telefono, TCP_Puerto, IP) != 1) return 0;
    if (panel != Panel_Tomadatos) return 0;  // closed while a message box held a read

    std::string motivo;
    if (EscribirRegistroMedidas(ARCHIVO_MEDIDAS, RegistroMedidas(hora, datos, energia), &motivo) == 1)
        LineaDeEstado_ArchivoEscrito(panel);
    else
        LineaDeEstado_ArchivoFallido(panel, ARCHIVO_MEDIDAS, motivo);
    ReanudarTemporizador(panel, TOMADATOS_TIMER_ARCHIVO);
    return 0;
}
UI_CALLBACK(Guardar_corrientes);

int KAVRO_Terminar_Tomar_Datos(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                               int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_Tomadatos) Panel_Tomadatos = 0;
    CerrarPanel(panel, Panel_Llamante);  // both timers go with the panel
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_Tomar_Datos);
