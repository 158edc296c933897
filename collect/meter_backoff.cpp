/*
 * Keeps one meter's back-off state: a result of 0 or more clears it, while a failure lengthens the
 * pause and sets the round of the next probe.
 */
#include "collect/meter_backoff.h"

#include <algorithm>
#include <cmath>

#include "link/engine.h"

namespace kavro::collect {

bool SinRespuesta(int resultado) { return resultado == MODBUS_SIN_RESPUESTA || resultado == MODBUS_TCP_TIEMPO; }

double PausaTrasFallos(int fallos, double intervalo) {
    // A link read every 0.2 s starts from 1 s, so its third failure in a row gives 1 * 4 = 4 s.
    const double primera = std::max(intervalo, PAUSA_MEDIDOR_MINIMA);
    // 2^(fallos - 1), without overflowing for a meter dead for years.
    const double doble = std::ldexp(1.0, std::clamp(fallos, 1, 64) - 1);
    return std::min(primera * doble, PAUSA_MEDIDOR_MAXIMA);
}

CambioMedidor AnotarLecturaMedidor(PausaMedidor& p, int resultado, double intervalo, RelojMedidor::time_point ronda) {
    if (resultado >= 0) {
        const bool estaba = p.fallos > 0;
        p = PausaMedidor{};
        return estaba ? CambioMedidor::Vuelve : CambioMedidor::Ninguno;
    }
    // An up meter leaves here untouched, `resultado` included, so other failures do not start the
    // count.
    if (p.fallos == 0 && !SinRespuesta(resultado)) return CambioMedidor::Ninguno;
    const bool cae = p.fallos == 0;
    if (cae) p.desde = ronda;
    ++p.fallos;
    p.pausa = PausaTrasFallos(p.fallos, intervalo);
    p.proximo = ronda + std::chrono::duration_cast<RelojMedidor::duration>(std::chrono::duration<double>(p.pausa));
    p.resultado = resultado;
    return cae ? CambioMedidor::Cae : CambioMedidor::SigueCaido;
}

}  // namespace kavro::collect
