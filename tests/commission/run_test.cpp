// The reading loop with a stand-in reader: how many reads a duration gives,
// failed reads kept in their place with their reason, and a stop request.
#include <gtest/gtest.h>

#include <csignal>

#include "commission/run.h"
#include "platform/clock.h"

namespace kavro {
namespace {

TEST(CommissionRun, ReadsForTheDurationAndKeepsFailuresInPlace) {
    int llamadas = 0;
    LectorCircuitos leer = [&](float* datos, std::string& fallo) {
        ++llamadas;
        if (llamadas == 2) {
            fallo = "registers 74-139: no reply";
            return -1;
        }
        datos[IDX_TENSION] = 231.5f;
        datos[IdxCorriente(33)] = 12.0f;
        datos[IdxPotencia(33)] = -2.5f;
        return 1;
    };
    std::vector<ProgresoComprobacion> progreso;
    const auto l = TomarLecturas({0.45, 0.1}, leer, [&](const ProgresoComprobacion& p) { progreso.push_back(p); });
    // Reads start at 0, 0.1, 0.2, 0.3 and 0.4 s; none after 0.45 s.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(llamadas, 5);
    EXPECT_EQ(l[1].resultado, -1);
    EXPECT_EQ(l[1].fallo, "registers 74-139: no reply");
    EXPECT_EQ(l[2].resultado, 1);
    EXPECT_TRUE(l[2].fallo.empty());
    EXPECT_FLOAT_EQ(l[2].tension, 231.5f);
    EXPECT_FLOAT_EQ(l[2].corriente[32], 12.0f);
    EXPECT_FLOAT_EQ(l[2].potencia[32], -2.5f);
    EXPECT_NEAR(l[3].segundos, 0.3, 0.05);
    EXPECT_FALSE(l[0].hora.empty());
    ASSERT_EQ(progreso.size(), 5u);
    EXPECT_EQ(progreso.back().lecturas, 4);
    EXPECT_EQ(progreso.back().fallidas, 1);
}

TEST(CommissionRun, AStopRequestEndsTheReadsAndASlowReaderDoesNotCatchUp) {
    volatile std::sig_atomic_t parar = 0;
    int llamadas = 0;
    LectorCircuitos leer = [&](float*, std::string&) {
        if (++llamadas == 3) parar = 1;
        return 1;
    };
    EXPECT_EQ(TomarLecturas({60, 0.01}, leer, {}, &parar).size(), 3u);

    // A read taking 0.25 s with reads due every 0.1 s: the next starts at
    // once, and those after it 0.1 s apart again, never several back to back
    // to make up for the ones lost.
    bool primera = true;
    LectorCircuitos lento = [&](float*, std::string&) {
        if (primera) Delay(0.25);
        primera = false;
        return 1;
    };
    const auto l = TomarLecturas({0.55, 0.1}, lento, {});
    ASSERT_GE(l.size(), 3u);
    EXPECT_NEAR(l[1].segundos, 0.25, 0.04);
    EXPECT_NEAR(l[2].segundos, 0.35, 0.04);
    for (std::size_t i = 1; i < l.size(); ++i) EXPECT_GE(l[i].segundos - l[i - 1].segundos, 0.09) << i;
    EXPECT_LT(l.back().segundos, 0.55);
}

}  // namespace
}  // namespace kavro
