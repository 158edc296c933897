// The input-current editor of the Configuration screen: shows the rated input
// current of the selected circuit and writes a new one, for that circuit or
// for all 33, in the meter's four-digit form.
#include <cmath>
#include <cstdio>

#include "kavro_uir.h"
#include "link/link_settings.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/configuration_screen.h"

namespace {

constexpr const char* TITULO_AYUDA = "INFO";
// \xBA is the masculine ordinal indicator in Windows-1252.
constexpr const char* TEXTO_AYUDA =
    "1\xBA Select the circuit (Actual input current is shown) \n"
    "2\xBA Set new input current (4 digits max)\n"
    "3\xBA Push save or enter to save the data (if \"all\" button is mark you will save the same value in all "
    "currents)";

// The four-digit form covers 0 to below 10000 A.
constexpr float CORRIENTE_LIMITE = 10000.0f;

void MostrarAyuda() { MessagePopup(TITULO_AYUDA, TEXTO_AYUDA); }

void PonerPalabra(unsigned char* destino, unsigned valor) {
    destino[0] = static_cast<unsigned char>((valor >> 8) & 0xFF);
    destino[1] = static_cast<unsigned char>(valor & 0xFF);
}

}  // namespace

int KAVRO_Cambiar_Circuito(int panel, int, int event, void*, int, int) {
    if (event == EVENT_RIGHT_CLICK) {
        MostrarAyuda();
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;
    int circuito = 0;
    GetCtrlVal(panel, CONFIG_CIRCUITO, &circuito);
    if (circuito < 1 || circuito > kavro::CIRCUITOS) return 0;
    SetCtrlVal(panel, CONFIG_CORRIENTE, static_cast<double>(CorrienteCircuitoCache(circuito)));
    return 0;
}
UI_CALLBACK(KAVRO_Cambiar_Circuito);

int KAVRO_guardar_CT(int panel, int, int event, void*, int, int) {
    if (event == EVENT_RIGHT_CLICK) {
        MostrarAyuda();
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;

    int circuito = 0;
    int todos = 0;
    GetCtrlVal(panel, CONFIG_CIRCUITO, &circuito);
    GetCtrlVal(panel, CONFIG_ALL_CIRCUITS, &todos);
    if (todos == 1) circuito = 0;  // 0: every circuit
    if (circuito < 0 || circuito > kavro::CIRCUITOS) return 0;

    float corriente = 0.0f;
    GetCtrlVal(panel, CONFIG_CORRIENTE, &corriente);
    if (!(corriente >= 0.0f && corriente < CORRIENTE_LIMITE)) {
        MessagePopup("Error",
                     "Rated current must be from 0 to below 10000 A (four digits at most).\n"
                     "Nothing was written to the meter.");
        return 0;
    }

    // Four significant digits: k is the number of integer digits minus one,
    // and the meter keeps 3 - k decimal places (5.5 -> 5500 with 3 places,
    // 555.5 -> 5555 with 1 place).
    int k = 0;
    for (float c = corriente; static_cast<unsigned>(c) / 10 != 0; c /= 10.0f) ++k;
    const int decimales = 3 - k;
    const float m = static_cast<float>(corriente * std::pow(10.0, decimales));
    const unsigned digitos = static_cast<unsigned>(m) & 0xFFFF;

    if (circuito != 0) {
        unsigned char registro[kavro::LEN_ESCRITURA_CT]{};
        PonerPalabra(registro, digitos);
        PonerPalabra(registro + 2, static_cast<unsigned>(decimales));
        registro[4] = static_cast<unsigned char>(circuito);
        if (Pruv_KAVRO_Guardar_CT(Puerto, Identidad, registro, Telefono, TCP_Puerto, IP) != 1) {
            char texto[160];
            std::snprintf(texto, sizeof texto,
                          "The rated current of circuit %d was not written to the meter.\n"
                          "Reopen the screen to see what the meter holds.",
                          circuito);
            MessagePopup("Error", texto);
            return 0;
        }
        // The screen shows the current exactly as typed until it is reopened.
        tabla_CT[circuito - 1] = corriente;
        tabla_CT[33 + circuito] = 0.0f;
        return 0;
    }

    unsigned char registro[kavro::LEN_ESCRITURA_CT_TOTAL]{};
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        PonerPalabra(registro + 2 * (c - 1), digitos);
        PonerPalabra(registro + 67 + 2 * (c - 1), static_cast<unsigned>(decimales));
    }
    if (Pruv_KAVRO_Guardar_CT_Total(Puerto, Identidad, registro, Telefono, TCP_Puerto, IP) != 1) {
        MessagePopup("Error",
                     "The rated current of all circuits was not written to the meter.\n"
                     "Reopen the screen to see what the meter holds.");
        return 0;
    }
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        tabla_CT[c - 1] = m;
        tabla_CT[33 + c] = static_cast<float>(decimales);
    }
    return 0;
}
UI_CALLBACK(KAVRO_guardar_CT);

int KAVRO_all_circuits(int panel, int, int event, void*, int, int) {
    int todos = 0;
    if (event == EVENT_LEFT_CLICK) {
        // The click has not changed the switch yet: 1 now means it turns off.
        GetCtrlVal(panel, CONFIG_ALL_CIRCUITS, &todos);
        SetCtrlAttribute(panel, CONFIG_CIRCUITO, ATTR_DIMMED, todos == 1 ? 0 : 1);
    } else if (event == EVENT_COMMIT) {
        // After any change, keyboard included: dimmed while all circuits are chosen.
        GetCtrlVal(panel, CONFIG_ALL_CIRCUITS, &todos);
        SetCtrlAttribute(panel, CONFIG_CIRCUITO, ATTR_DIMMED, todos == 1 ? 1 : 0);
    }
    return 0;
}
UI_CALLBACK(KAVRO_all_circuits);
