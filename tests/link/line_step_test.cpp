// The probe read of a line in doubt: its size avoids every reply still owed,
// and only its own answer (an exception only when no read is owed) puts the
// line in step.
#include <gtest/gtest.h>

#include <vector>

#include "link/frames.h"
#include "link/line_step.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Read(int first, int count) {
    Bytes b(8);
    Pruv_Comando_Lectura(1, FC_LEER_REGISTROS, first, count, b.data());
    return b;
}

int ProbeCount(PasoLinea& paso) {
    unsigned char probe[LARGO_SONDA];
    EXPECT_EQ(Pruv_Paso_Sonda(paso, 1, probe), LARGO_SONDA);
    EXPECT_EQ(Pruv_CRC16(probe, LARGO_SONDA), 0);
    EXPECT_EQ((probe[2] << 8) | probe[3], SONDA_PRIMER_REGISTRO);
    return (probe[4] << 8) | probe[5];
}

TEST(LineStep, ProbeSizeAvoidsEveryReplyOwed) {
    PasoLinea paso;
    EXPECT_EQ(ProbeCount(paso), 1);
    const Bytes write{1, 16, 0x08, 0x01, 0, 1, 2, 0, 1};
    Pruv_Paso_SinRespuesta(paso, write.data(), 9);
    EXPECT_TRUE(paso.enDuda);
    EXPECT_EQ(ProbeCount(paso), 1) << "a write's reply cannot pass for a read's";
    Pruv_Paso_SinRespuesta(paso, Read(100, 1).data(), 6);
    Pruv_Paso_SinRespuesta(paso, Read(100, 2).data(), 6);
    Pruv_Paso_SinRespuesta(paso, Read(200, 4).data(), 6);
    EXPECT_EQ(ProbeCount(paso), 3);
    // A probe without an answer is owed too; the next has yet another size.
    unsigned char probe[LARGO_SONDA];
    Pruv_Paso_Sonda(paso, 1, probe);
    Pruv_Paso_SinRespuesta(paso, probe, 6);
    EXPECT_EQ(ProbeCount(paso), 5);
    // Every size owed: the oldest is forgotten.
    for (int n = 1; n <= SONDA_REGISTROS_MAXIMO; ++n) Pruv_Paso_SinRespuesta(paso, Read(6, n).data(), 6);
    EXPECT_EQ(ProbeCount(paso), 1);
    Pruv_Paso_EnPaso(paso);
    EXPECT_FALSE(paso.enDuda);
    EXPECT_TRUE(paso.cuentasPendientes.empty());
}

TEST(LineStep, OnlyTheProbesOwnAnswerPutsTheLineInStep) {
    PasoLinea paso;
    Pruv_Paso_SinRespuesta(paso, Read(100, 2).data(), 6);
    unsigned char probe[LARGO_SONDA];
    Pruv_Paso_Sonda(paso, 1, probe);  // 1 register
    const Bytes own{1, 3, 2, 0x43, 0x67};
    const Bytes late{1, 3, 4, 0x11, 0x11, 0x22, 0x22};
    const Bytes otherUnit{2, 3, 2, 0x43, 0x67};
    const Bytes exception{1, 0x83, 2};
    EXPECT_TRUE(Pruv_Paso_RespondeSonda(paso, probe, own.data(), 5));
    EXPECT_FALSE(Pruv_Paso_RespondeSonda(paso, probe, late.data(), 7));
    EXPECT_FALSE(Pruv_Paso_RespondeSonda(paso, probe, otherUnit.data(), 5));
    EXPECT_FALSE(Pruv_Paso_RespondeSonda(paso, probe, exception.data(), 3)) << "may be the owed read's";
    PasoLinea afterWrite;
    const Bytes write{1, 16, 0x08, 0x01, 0, 1, 2, 0, 1};
    Pruv_Paso_SinRespuesta(afterWrite, write.data(), 9);
    EXPECT_TRUE(Pruv_Paso_RespondeSonda(afterWrite, probe, exception.data(), 3));
}

}  // namespace
