// The input-current editor of the Configuration screen: shows the rated input
// current of the selected circuit and writes a new one, for that circuit or
// for all 33, in the meter's four-digit form. The cache tabla_CT follows what
// the meter holds: the digits and places written, also when only the digits
// reached it.
#include <string>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/block_io.h"
#include "meter/rated_current.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/config_messages.h"
#include "screens/configuration_screen.h"

namespace {

constexpr const char* TITULO_AYUDA = "INFO";
// \xBA is the masculine ordinal indicator in Windows-1252.
constexpr const char* TEXTO_AYUDA =
    "1\xBA Select the circuit (Actual input current is shown) \n"
    "2\xBA Set new input current (4 digits max)\n"
    "3\xBA Push save or enter to save the data (if \"all\" button is mark you will save the same value in all "
    "currents)";
constexpr const char* TITULO_ERROR = "Error";
// What the four-digit form holds, as the field shows it.
constexpr const char* RANGO_CORRIENTE = "0-9999.999 A";
// Circuits per line in the list of what every circuit holds.
constexpr int CIRCUITOS_POR_LINEA = 6;

// What the program last put in the current field, so that a value the field
// cannot show exactly is never written back as the field shows it.
int circuitoMostrado = 0;
double corrienteMostrada = 0.0;
bool mostradaInexacta = false;

void MostrarAyuda() { MessagePopup(TITULO_AYUDA, TEXTO_AYUDA); }

void PonerPalabra(unsigned char* destino, unsigned valor) {
    destino[0] = static_cast<unsigned char>((valor >> 8) & 0xFF);
    destino[1] = static_cast<unsigned char>(valor & 0xFF);
}

unsigned DigitosCache(int circuito) { return static_cast<unsigned>(tabla_CT[circuito - 1]); }
unsigned DecimalesCache(int circuito) { return static_cast<unsigned>(tabla_CT[33 + circuito]); }
std::string CorrienteCache(int circuito) { return CorrienteTexto(DigitosCache(circuito), DecimalesCache(circuito)); }

// What the field shows: the meter's value, or an imported file's while it waits to be saved.
unsigned DigitosMostrados(int circuito) {
    return Importacion_Pendiente ? Config_Importada.valores[kavro::IndiceCorrienteConfig(circuito)] & 0xFFFFu
                                 : DigitosCache(circuito);
}
unsigned DecimalesMostrados(int circuito) {
    return Importacion_Pendiente ? Config_Importada.valores[kavro::IndiceCorrienteConfig(circuito)] >> 16
                                 : DecimalesCache(circuito);
}

// One rated current for one circuit, or each circuit its own for all of them.
struct Forma {
    unsigned digitos[kavro::CIRCUITOS];
    unsigned decimales[kavro::CIRCUITOS];
};

enum Resultado { NADA_ESCRITO, SOLO_DIGITOS, ESCRITO };

// Writes circuit n's form (n 1-33) or every circuit's (n 0) and keeps in the
// cache what the meter then holds. The digits go first: a failed places write
// leaves the new digits with the old places.
Resultado Escribir(int circuito, const Forma& forma) {
    int resultado = -1;
    if (circuito != 0) {
        unsigned char registro[kavro::LEN_ESCRITURA_CT]{};
        PonerPalabra(registro, forma.digitos[circuito - 1]);
        PonerPalabra(registro + 2, forma.decimales[circuito - 1]);
        registro[4] = static_cast<unsigned char>(circuito);
        resultado = Pruv_KAVRO_Guardar_CT(Puerto, Identidad, registro, Telefono, TCP_Puerto, IP);
    } else {
        unsigned char registro[kavro::LEN_ESCRITURA_CT_TOTAL]{};
        for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
            PonerPalabra(registro + 2 * (c - 1), forma.digitos[c - 1]);
            PonerPalabra(registro + 67 + 2 * (c - 1), forma.decimales[c - 1]);
        }
        resultado = Pruv_KAVRO_Guardar_CT_Total(Puerto, Identidad, registro, Telefono, TCP_Puerto, IP);
    }
    const int primero = circuito != 0 ? circuito : 1;
    const auto& ultima = kavro::UltimaTransaccionMedidor();
    const bool digitosEscritos = resultado == 1 || ultima.inicio == kavro::RegistroDecimalesCT(primero);
    const int ultimo = circuito != 0 ? circuito : kavro::CIRCUITOS;
    for (int c = primero; c <= ultimo; ++c) {
        if (digitosEscritos) tabla_CT[c - 1] = static_cast<float>(forma.digitos[c - 1]);
        if (resultado == 1) tabla_CT[33 + c] = static_cast<float>(forma.decimales[c - 1]);
        // A pending imported file takes what was saved here: its own save must not undo it.
        if (digitosEscritos && Importacion_Pendiente)
            Config_Importada.valores[kavro::IndiceCorrienteConfig(c)] = kavro::ValorCorriente(DigitosCache(c), DecimalesCache(c));
    }
    return resultado == 1 ? ESCRITO : digitosEscritos ? SOLO_DIGITOS : NADA_ESCRITO;
}

std::string Lineas(std::initializer_list<std::string> lineas) {
    std::string texto;
    for (const std::string& l : lineas) {
        if (!texto.empty()) texto += '\n';
        texto += l;
    }
    return texto;
}

// What every circuit holds, six to a line: "1: 10.10 A   2: 55.50 A ...".
std::string ListaCircuitos() {
    std::string lista;
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        lista += std::to_string(c) + ": " + CorrienteCache(c) + " A";
        if (c < kavro::CIRCUITOS) lista += c % CIRCUITOS_POR_LINEA == 0 ? "\n" : "   ";
    }
    return lista;
}

// Whether the cache, and so the meter, holds the form for the circuits
// written: places that were already right need no write of their own.
bool Contiene(int circuito, const Forma& forma) {
    const int primero = circuito != 0 ? circuito : 1;
    const int ultimo = circuito != 0 ? circuito : kavro::CIRCUITOS;
    for (int c = primero; c <= ultimo; ++c)
        if (DigitosCache(c) != forma.digitos[c - 1] || DecimalesCache(c) != forma.decimales[c - 1]) return false;
    return true;
}

// Writes the new form. While the meter holds a mix of two forms (digits
// written, places not), says exactly what it holds and asks: yes writes the
// previous value back, no the new one again, each one write and no more;
// Escape or the close box leaves the meter as it is, which the question named
// and the field then shows. So a meter that keeps refusing the places never
// holds the operator in a loop.
void Guardar(int panel, int circuito, const Forma& nueva) {
    Forma anterior{};
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        anterior.digitos[c - 1] = DigitosCache(c);
        anterior.decimales[c - 1] = DecimalesCache(c);
    }
    // The circuit the field shows afterwards: the one saved, or the selector's.
    int mostrar = circuito;
    if (mostrar == 0) GetCtrlVal(panel, CONFIG_CIRCUITO, &mostrar);
    if (mostrar < 1 || mostrar > kavro::CIRCUITOS) mostrar = 1;
    const std::string tecleada = CorrienteTexto(nueva.digitos[mostrar - 1], nueva.decimales[mostrar - 1]);
    const std::string previa = CorrienteTexto(anterior.digitos[mostrar - 1], anterior.decimales[mostrar - 1]);
    const Forma* forma = &nueva;
    for (bool reintento = false;; reintento = true) {
        const Resultado r = Escribir(circuito, *forma);
        MostrarCorrienteCircuito(panel, mostrar);
        if (r == ESCRITO || Contiene(circuito, *forma)) return;
        if (r == NADA_ESCRITO && !reintento) {
            const std::string texto =
                circuito != 0 ? TextoConValores(TXT_CT_NO_ESCRITA, {std::to_string(circuito), CorrienteCache(circuito)})
                              : Lineas({TextoConValores(TXT_CT_TODOS_NO_ESCRITA, {}), ListaCircuitos()});
            MessagePopup(TITULO_ERROR, texto.c_str());
            return;
        }
        // Digits without their places, from this write or (nothing written
        // now) from the one before.
        const std::string digitos = std::to_string(forma->digitos[mostrar - 1]);
        const std::string decimales = std::to_string(forma->decimales[mostrar - 1]);
        std::string texto;
        if (circuito != 0) {
            const std::string que = r == SOLO_DIGITOS
                                        ? TextoConValores(TXT_CT_A_MEDIAS, {std::to_string(circuito), digitos, decimales})
                                        : TextoConValores(TXT_CT_NO_ESCRITA, {std::to_string(circuito), CorrienteCache(circuito)});
            const std::string ahora = TextoConValores(
                TXT_CT_AHORA, {CorrienteCache(circuito), std::to_string(DigitosCache(circuito)),
                               std::to_string(DecimalesCache(circuito))});
            texto = Lineas({que, ahora, TextoConValores(TXT_CT_ANTERIOR_TECLEADA, {previa, tecleada}), "",
                            TextoConValores(TXT_CT_SI_ANTERIOR, {previa}),
                            TextoConValores(TXT_CT_NO_REPETIR, {tecleada}),
                            TextoConValores(TXT_CT_ESCAPE_DEJAR, {CorrienteCache(circuito)})});
        } else {
            const std::string que = r == SOLO_DIGITOS ? TextoConValores(TXT_CT_TODOS_A_MEDIAS, {digitos, decimales})
                                                      : TextoConValores(TXT_CT_TODOS_NO_ESCRITA, {});
            texto = Lineas({que, ListaCircuitos(), "", TextoConValores(TXT_CT_TODOS_SI_ANTERIOR, {}),
                            TextoConValores(TXT_CT_TODOS_NO_REPETIR, {tecleada}),
                            TextoConValores(TXT_CT_TODOS_ESCAPE_DEJAR, {})});
        }
        const int respuesta = ConfirmOrEscapePopup(TITULO_ERROR, texto.c_str());
        if (respuesta < 0) return;  // as it is: the field shows what the meter holds
        forma = respuesta == 1 ? &anterior : &nueva;
    }
}

}  // namespace

double CorrienteCircuitoCache(int circuito) {
    return ValorCorrienteCT(DigitosCache(circuito), DecimalesCache(circuito));
}

void MostrarCorrienteCircuito(int panel, int circuito) {
    circuitoMostrado = circuito;
    corrienteMostrada = ValorCorrienteCT(DigitosMostrados(circuito), DecimalesMostrados(circuito));
    mostradaInexacta = !CorrienteEnMilesimas(DigitosMostrados(circuito), DecimalesMostrados(circuito));
    SetCtrlVal(panel, CONFIG_CORRIENTE, corrienteMostrada);
    // The field keeps its own rounding of the value: compare with that.
    GetCtrlVal(panel, CONFIG_CORRIENTE, &corrienteMostrada);
}

int KAVRO_Cambiar_Circuito(int panel, int, int event, void*, int, int) {
    if (event == EVENT_RIGHT_CLICK) {
        MostrarAyuda();
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;
    int circuito = 0;
    GetCtrlVal(panel, CONFIG_CIRCUITO, &circuito);
    if (circuito < 1 || circuito > kavro::CIRCUITOS) return 0;
    MostrarCorrienteCircuito(panel, circuito);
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

    double corriente = 0.0;
    GetCtrlVal(panel, CONFIG_CORRIENTE, &corriente);
    unsigned digitos = 0;
    unsigned decimales = 0;
    if (FormaCuatroCifras(corriente, &digitos, &decimales) != 1) {
        char campo[128] = "";
        GetCtrlAttribute(panel, CONFIG_CORRIENTE, ATTR_LABEL_TEXT, campo, sizeof campo);
        MessagePopup(TITULO_ERROR, Lineas({TextoConValores(TXT_VALORES_NO_CABEN, {}),
                                           LineaFueraDeRango(campo, corriente, RANGO_CORRIENTE),
                                           TextoConValores(TXT_NADA_ESCRITO, {})})
                                       .c_str());
        return 0;
    }
    // The field rounds what it cannot show: the meter's value stays unless
    // the operator typed another.
    if (mostradaInexacta && corriente == corrienteMostrada) {
        MessagePopup(TITULO_ERROR,
                     Lineas({TextoConValores(TXT_CT_NO_MOSTRABLE,
                                             {std::to_string(circuitoMostrado),
                                              CorrienteTexto(DigitosMostrados(circuitoMostrado),
                                                             DecimalesMostrados(circuitoMostrado)),
                                              std::to_string(DigitosMostrados(circuitoMostrado)),
                                              std::to_string(DecimalesMostrados(circuitoMostrado))}),
                             TextoConValores(TXT_NADA_ESCRITO, {})})
                         .c_str());
        return 0;
    }

    Forma nueva{};
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        nueva.digitos[c - 1] = c == circuito || circuito == 0 ? digitos : DigitosCache(c);
        nueva.decimales[c - 1] = c == circuito || circuito == 0 ? decimales : DecimalesCache(c);
    }
    Guardar(panel, circuito, nueva);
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
