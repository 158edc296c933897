/*
 * Builds the Configuration screen's message texts: figures are put together from digits or by
 * std::to_chars, which ignores the locale, and wording comes from the text table with its markers
 * filled in.
 */
#include "screens/config_messages.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "lang/text_table.h"
#include "platform/text.h"
#include "meter/rated_current.h"

namespace {
// More places than this are written in exponent form.
constexpr unsigned LUGARES_MAXIMOS = 15;
}  // namespace

std::string NumeroTexto(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ec == std::errc{} ? r.ptr : buffer);
}

std::string CorrienteTexto(unsigned digitos, unsigned decimales) {
    std::string cifras = std::to_string(digitos);
    if (decimales == 0) return cifras;
    if (decimales > LUGARES_MAXIMOS) return NumeroTexto(ValorCorrienteCT(digitos, decimales));
    // Zeros go in front until one digit is left before the point: 5 with 2 places becomes 005 and
    // then 0.05, while 1011 needs none and becomes 10.11.
    if (cifras.size() <= decimales) cifras.insert(0, decimales + 1 - cifras.size(), '0');
    cifras.insert(cifras.size() - decimales, 1, '.');
    return cifras;
}

std::string TextoGrupoConfig(int grupo) { return TextoConValores(TXT_GRUPO_SALIDAS + grupo, {}); }

std::string TextoConValores(int entrada, std::initializer_list<std::string> valores) {
    return TextoConMarcas(etiqueta != nullptr ? etiqueta[entrada] : TEXTO_NO_DEFINIDO, valores);
}

std::string LineaFueraDeRango(const std::string& campo, double valor, const char* rango) {
    return TextoConValores(TXT_VALOR_PERMITIDO, {campo, NumeroTexto(valor), rango});
}
