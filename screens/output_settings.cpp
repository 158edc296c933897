/*
 * Turns one output's block of register values into what its controls show. All slots are converted
 * first; the item among them then decides whether the last three fields are dimmed.
 */
#include "screens/output_settings.h"

#include "meter/register_map.h"
#include "platform/ui.h"

double Decimas(unsigned valor) { return static_cast<double>(static_cast<float>(valor) / 10.0f); }

void MostrarAjustesSalida(int panel, const ControlesSalida& ids, const float* slots) {
    unsigned ajustes[kavro::SALIDA_AJUSTES];
    // The fraction is dropped, 25.9 giving 25; a slot must be non-negative and fit an unsigned,
    // since the conversion is undefined otherwise.
    for (int k = 0; k < kavro::SALIDA_AJUSTES; ++k) ajustes[k] = static_cast<unsigned>(slots[k]);
    SetCtrlVal(panel, ids.ajuste0, static_cast<int>(ajustes[0]));
    // The marker stays hidden until a read says the offset is 0.
    if (ids.marca != 0) SetCtrlAttribute(panel, ids.marca, ATTR_VISIBLE, ajustes[0] == 0 ? 1 : 0);
    SetCtrlVal(panel, ids.ajuste1, Decimas(ajustes[1]));
    const unsigned item = ajustes[kavro::SALIDA_ITEM];
    for (const int control : ids.item) SetCtrlVal(panel, control, static_cast<int>(item));
    if (item > kavro::SALIDA_ITEM_MAX_CON_AJUSTES)
        for (const int control : ids.ajustes) SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
    // Offsets 3 to 5 are written even when dimmed, so the fields still show what was read.
    for (int k = 0; k < 3; ++k) SetCtrlVal(panel, ids.ajustes[k], Decimas(ajustes[3 + k]));
}
