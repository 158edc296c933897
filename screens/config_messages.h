// Texts of the Configuration screen's own messages: numbers always with a
// decimal point, whatever the locale, and text-table entries with their
// markers %1 ... %9 filled in.
#pragma once

#include <initializer_list>
#include <string>

// Text-table entries of these messages.
enum TextoConfiguracion {
    TXT_VALORES_NO_CABEN = 480,    // heading of the list of values that do not fit
    TXT_VALOR_PERMITIDO = 481,     // "%1 = %2 (allowed %3)"
    TXT_NADA_ESCRITO = 482,        // nothing was written to the meter
    TXT_CT_NO_ESCRITA = 483,       // %1 circuit, %2 the current it still holds
    TXT_CT_TODOS_NO_ESCRITA = 484,
    TXT_CT_A_MEDIAS = 485,         // %1 circuit, %2 digits written, %3 places not written
    TXT_CT_AHORA = 486,            // %1 current, %2 digits, %3 places
    TXT_CT_ANTERIOR_TECLEADA = 487,  // %1 previous current, %2 typed current
    TXT_CT_SI_ANTERIOR = 488,      // %1 previous current
    TXT_CT_NO_REPETIR = 489,       // %1 typed current
    TXT_CT_TODOS_A_MEDIAS = 490,   // %1 digits written, %2 places not written
    TXT_CT_TODOS_SI_ANTERIOR = 491,
    TXT_CT_TODOS_NO_REPETIR = 492,  // %1 typed current
    TXT_CT_NO_MOSTRABLE = 493,     // %1 circuit, %2 current, %3 digits, %4 places
};

// The shortest text that reads back as v: 6553.6, 300, -1.
std::string NumeroTexto(double v);
// The current of digits with that many decimal places, exactly: 1011 and 2
// give "10.11", 12000 and 0 give "12000".
std::string CorrienteTexto(unsigned digitos, unsigned decimales);
// Text-table entry `entrada` with %1 ... %9 replaced by the values in order;
// a marker without a value stays as it is.
std::string TextoConValores(int entrada, std::initializer_list<std::string> valores);
// A settings group's name (kavro::GrupoConfig) in the operator's language:
// "digital outputs".
std::string TextoGrupoConfig(int grupo);
// One line of the list of values that do not fit: "Setpoint = 7000 (allowed 0.0-6553.5)".
std::string LineaFueraDeRango(const std::string& campo, double valor, const char* rango);
