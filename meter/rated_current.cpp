#include "meter/rated_current.h"

#include <cmath>

namespace {
constexpr long long MILESIMAS_LIMITE = 10000LL * 1000;  // 10000 A
}

int FormaCuatroCifras(double corriente, unsigned* digitos, unsigned* decimales) {
    if (!(corriente >= 0.0)) return -1;
    // The decimal number the double stands for, in thousandths: 10.11 is held
    // as 10.10999..., which is 10110 thousandths.
    const double redondeado = std::round(corriente * 1000.0);
    if (!(redondeado < static_cast<double>(MILESIMAS_LIMITE))) return -1;
    long long cifras = static_cast<long long>(redondeado);
    unsigned lugares = 3;
    // Keep four significant digits: each further integer digit costs a place.
    while (cifras >= 10000) {
        cifras /= 10;
        --lugares;
    }
    *digitos = static_cast<unsigned>(cifras);
    *decimales = lugares;
    return 1;
}

double ValorCorrienteCT(unsigned digitos, unsigned decimales) {
    return static_cast<double>(digitos) / std::pow(10.0, static_cast<double>(decimales));
}

bool CorrienteEnMilesimas(unsigned digitos, unsigned decimales) {
    unsigned sobrantes = decimales > 3 ? decimales - 3 : 0;
    // Ten or more places beyond the third leave nothing of a 16-bit number.
    if (sobrantes >= 10) return digitos == 0;
    for (; sobrantes > 0; --sobrantes) {
        if (digitos % 10 != 0) return false;
        digitos /= 10;
    }
    return true;
}
