/*
 * Converts between calendar dates and day counts, and prints a millisecond count as UTC text. Both
 * conversions let the year begin in March and work inside one 400-year era, so a leap day falls at
 * the end of a year. TextoUtc splits off whole days first and leaves the date to FechaDeDias.
 */
#include "platform/civil_time.h"

#include <cstdio>

namespace {

constexpr std::int64_t MS_POR_DIA = 86400 * 1000;

// a / b rounded towards minus infinity (b > 0).
std::int64_t DivisionAbajo(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

}  // namespace

std::int64_t DiasDesde1970(FechaCivil f) {
    // The year counted from March: February's 29th is the last day of a year.
    const std::int64_t y = f.ano - (f.mes <= 2 ? 1 : 0);
    const std::int64_t era = DivisionAbajo(y, 400);
    const std::int64_t yoe = y - era * 400;                 // 0-399
    const std::int64_t mp = (f.mes + 9) % 12;               // March is 0
    // (153 * mp + 2) / 5 is the number of days before month mp: 0, 31, 61, 92 for March to June.
    const std::int64_t doy = (153 * mp + 2) / 5 + f.dia - 1;  // 0-365
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // 719468: days from 0000-03-01 to 1970-01-01
}

FechaCivil FechaDeDias(std::int64_t dias) {
    const std::int64_t z = dias + 719468;
    const std::int64_t era = DivisionAbajo(z, 146097);
    const std::int64_t doe = z - era * 146097;  // 0-146096
    // The corrections take the leap days out before dividing: doe 1460, the leap day ending year
    // 3, gives 1459 / 365 = 3, where a plain division would give 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    FechaCivil f;
    f.dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    f.mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    f.ano = static_cast<int>(yoe + era * 400 + (f.mes <= 2 ? 1 : 0));
    return f;
}

std::string TextoUtc(std::int64_t ms, bool conMilisegundos) {
    // Rounding down keeps resto non-negative: ms = -1 gives day -1 and resto 86399999, printed as
    // 1969-12-31T23:59:59.999Z.
    const std::int64_t dias = DivisionAbajo(ms, MS_POR_DIA);
    const std::int64_t resto = ms - dias * MS_POR_DIA;  // 0 to a day
    const FechaCivil f = FechaDeDias(dias);
    const int s = static_cast<int>(resto / 1000);
    char texto[48];
    if (conMilisegundos)
        std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.ano, f.mes, f.dia, s / 3600,
                      s / 60 % 60, s % 60, static_cast<int>(resto % 1000));
    else
        std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.ano, f.mes, f.dia, s / 3600, s / 60 % 60,
                      s % 60);
    return texto;
}
