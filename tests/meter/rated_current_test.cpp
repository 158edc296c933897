// The four-digit form of a rated current: what is typed is what is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "meter/rated_current.h"

namespace {

// Works in integers, so the powers are exact and the comparison below has no rounding of its own.
long long Potencia10(unsigned n) {
    long long p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Every current with four digits and 0 to 3 places, typed as text and read
// back as the field reads it (the nearest double), is written as the same
// decimal number: 10.11 as 1011 with 2 places, never 1010.
TEST(FormaCuatroCifras, EveryFourDigitValueIsWrittenAsTyped) {
    // Counts every mismatch but prints only the first ten, so a broken rule doesn't flood the
    // output with thousands of lines.
    int fallos = 0;
    for (unsigned lugares = 0; lugares <= 3; ++lugares) {
        for (unsigned cifras = 0; cifras <= 9999; ++cifras) {
            char tecleado[16];
            // The number is split in integers and the fraction padded with zeros to its places:
            // 1004 with 3 places becomes 1.004. With 0 places the divisor is 1 and 1011 is typed
            // as 1011.0.
            const long long divisor = Potencia10(lugares);
            std::snprintf(tecleado, sizeof tecleado, "%lld.%0*lld", cifras / divisor, static_cast<int>(lugares),
                          cifras % divisor);
            unsigned digitos = 0, decimales = 0;
            // The form may use more places than were typed. 5.5 comes from 55 with 1 place and is
            // written as 5500 with 3, and the cross products agree: 5500 * 10 = 55 * 1000.
            ASSERT_EQ(FormaCuatroCifras(std::strtod(tecleado, nullptr), &digitos, &decimales), 1) << tecleado;
            // digitos / 10^decimales == cifras / 10^lugares, in integers.
            const bool igual = static_cast<long long>(digitos) * divisor ==
                               static_cast<long long>(cifras) * Potencia10(decimales);
            if (!igual && ++fallos <= 10)
                ADD_FAILURE() << tecleado << " written as " << digitos << " with " << decimales << " places";
            EXPECT_LE(digitos, 9999u) << tecleado;
        }
    }
    EXPECT_EQ(fallos, 0);
}

TEST(FormaCuatroCifras, FourSignificantDigitsAndTheLimits) {
    struct Caso {
        double corriente;
        int resultado;
        unsigned digitos;
        unsigned decimales;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Digits past the fourth are cut, not rounded: 12.345 gives 1234 and 999.95 gives 9999. From
    // 10000 up four digits can't hold the value, and it is refused like negatives, NaN and
    // infinity.
    const Caso casos[] = {
        {5.5, 1, 5500, 3},    {10, 1, 1000, 2},      {100, 1, 1000, 1},    {1000, 1, 1000, 0},
        {0.5, 1, 500, 3},     {0, 1, 0, 3},          {10.11, 1, 1011, 2},  {1.004, 1, 1004, 3},
        {16.38, 1, 1638, 2},  {12.345, 1, 1234, 2},  {999.95, 1, 9999, 1}, {9999.999, 1, 9999, 0},
        {-0.001, -1, 7, 7},   {-0.5, -1, 7, 7},      {10000, -1, 7, 7},    {65536, -1, 7, 7},
        {nan, -1, 7, 7},      {inf, -1, 7, 7},
    };
    for (const Caso& c : casos) {
        // The 7s are marks: a refused current must leave both outputs as they were.
        unsigned digitos = 7, decimales = 7;
        EXPECT_EQ(FormaCuatroCifras(c.corriente, &digitos, &decimales), c.resultado) << c.corriente;
        EXPECT_EQ(digitos, c.digitos) << c.corriente;
        EXPECT_EQ(decimales, c.decimales) << c.corriente;
    }
}

TEST(ValorCorrienteCT, DigitsOverTenToThePlacesAndWhetherThousandthsHoldIt) {
    struct Caso {
        unsigned digitos;
        unsigned decimales;
        double valor;
        bool enMilesimas;
    };
    // 1250 with 4 places is 0.125, a whole 125 thousandths, but 1234 with 5 places is 12.34
    // thousandths and doesn't fit. Zero fits whatever its places.
    const Caso casos[] = {
        {1250, 2, 12.5, true},    {1250, 0, 1250, true},   {1250, 4, 0.125, true}, {1234, 5, 0.01234, false},
        {12000, 0, 12000, true},  {65535, 3, 65.535, true}, {5, 13, 5e-13, false}, {0, 40, 0, true},
    };
    for (const Caso& c : casos) {
        EXPECT_DOUBLE_EQ(ValorCorrienteCT(c.digitos, c.decimales), c.valor) << c.digitos << "/" << c.decimales;
        EXPECT_EQ(CorrienteEnMilesimas(c.digitos, c.decimales), c.enMilesimas) << c.digitos << "/" << c.decimales;
    }
}

}  // namespace
