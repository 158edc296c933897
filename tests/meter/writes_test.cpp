// Configuration writes against a stand-in engine: the function-16 requests
// each write sends, byte for byte and in order, and what a failure stops.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "link/frames.h"
#include "meter/configuration.h"
#include "tests/meter/fake_engine.h"

namespace {

using Escritura = int (*)(int, std::uint8_t, const unsigned char*, const char*, int, const char*);
using Bytes = std::vector<unsigned char>;

// An expected function-16 request without its unit and framing: first register, register count,
// and two data bytes per register.
struct Solicitud {
    int inicio;
    int cantidad;
    Bytes datos;
};

// Consecutive values make every byte of a form different from its neighbours, so a shifted or
// swapped byte shows up in the comparison. Serie(50, 10) gives 50 to 59.
Bytes Serie(int desde, int n) {
    Bytes b(static_cast<std::size_t>(n));
    std::iota(b.begin(), b.end(), static_cast<unsigned char>(desde));
    return b;
}

class Escrituras : public ::testing::Test {
protected:
    void SetUp() override { fake::Reiniciar(); }
};

TEST_F(Escrituras, ConfigExampleFrameByteForByte) {
    const unsigned char datos[] = {0x0A, 0x03, 0x00, 0x64};
    ASSERT_EQ(Pruv_KAVRO_Guardar_Config(3, 1, datos, "", 0, ""), 1);
    ASSERT_EQ(fake::peticiones.size(), 1u);
    // Unit 1, function 0x10, first register 0x0804 (2052), 2 registers, 4 data bytes, then the
    // data unchanged.
    const Bytes esperado = {0x01, 0x10, 0x08, 0x04, 0x00, 0x02, 0x04, 0x0A, 0x03, 0x00, 0x64};
    EXPECT_EQ(fake::peticiones[0].bytes, esperado);
    // A function-16 reply on a serial line has a fixed length: unit, function, two bytes of
    // address, two of count and two of CRC.
    EXPECT_EQ(fake::peticiones[0].expected, 8);
    EXPECT_EQ(fake::peticiones[0].showErrors, 1);
    EXPECT_EQ(fake::peticiones[0].port, 3);

    // On a serial line the engine closes it with the CRC, low byte first.
    unsigned char trama[16];
    std::copy(esperado.begin(), esperado.end(), trama);
    // Covers the 11 message bytes and stores the CRC in positions 11 and 12.
    Pruv_CalculoCRC_2(trama, 11);
    unsigned char comprobacion[16];
    std::copy(trama, trama + 13, comprobacion);
    // A CRC taken over a message followed by its own CRC, low byte first, is zero. This checks
    // both the value and the byte order without pinning the CRC itself.
    Pruv_CalculoCRC_2(comprobacion, 13);
    EXPECT_EQ(comprobacion[13], 0);
    EXPECT_EQ(comprobacion[14], 0);
}

TEST_F(Escrituras, EachWriteSendsItsRequestsInOrder) {
    const Bytes ct = [] {
        Bytes b(5);
        b[0] = 0x05, b[1] = 0xDC, b[2] = 0x00, b[3] = 0x01, b[4] = 33;  // 1500, 1 place, circuit 33
        return b;
    }();
    // 133 bytes are 66 of digits, one that is never sent, and 66 of places. The expected data
    // below therefore resumes at offset 67, not 66.
    const Bytes total = Serie(1, 133);
    struct Caso {
        const char* nombre;
        Escritura op;
        Bytes forma;
        std::vector<Solicitud> solicitudes;
    };
    // Each row pairs an operation and its input form with the requests it must produce. All the
    // writes share one signature, which is what lets a single loop drive them.
    const Caso casos[] = {
        {"Escribir_Config", Pruv_KAVRO_Escribir_Config, Serie(10, 24), {{2130, 12, Serie(10, 24)}}},
        {"Guardar_Demanda", Pruv_KAVRO_Guardar_Demanda, Serie(50, 10), {{2125, 5, Serie(50, 10)}}},
        {"Guardar_Config", Pruv_KAVRO_Guardar_Config, Serie(70, 4), {{2052, 2, Serie(70, 4)}}},
        {"Guardar_Alarma", Pruv_KAVRO_Guardar_Alarma, Serie(80, 4), {{2049, 1, Serie(80, 2)}, {2051, 1, Serie(82, 2)}}},
        {"Guardar_CT", Pruv_KAVRO_Guardar_CT, ct, {{2090, 1, {0x05, 0xDC}}, {2124, 1, {0x00, 0x01}}}},
        {"Guardar_CT_Total", Pruv_KAVRO_Guardar_CT_Total, total,
         {{2058, 33, Bytes(total.begin(), total.begin() + 66)}, {2092, 33, Bytes(total.begin() + 67, total.end())}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clears the previous row's requests, so index k counts from this operation's first one.
        fake::Reiniciar();
        ASSERT_EQ(c.op(99, 0xF7, c.forma.data(), "", 502, "127.0.0.1"), 1);
        ASSERT_EQ(fake::peticiones.size(), c.solicitudes.size());
        for (std::size_t k = 0; k < c.solicitudes.size(); ++k) {
            const Solicitud& s = c.solicitudes[k];
            // Builds the seven header bytes, high byte first. For 12 registers at 2130 they are F7
            // 10 08 52 00 0C 18. The count's high byte can be a constant 0 because no row exceeds
            // 33 registers.
            Bytes esperado = {0xF7, 0x10, static_cast<unsigned char>(s.inicio >> 8), static_cast<unsigned char>(s.inicio & 0xFF),
                              0, static_cast<unsigned char>(s.cantidad), static_cast<unsigned char>(2 * s.cantidad)};
            esperado.insert(esperado.end(), s.datos.begin(), s.datos.end());
            EXPECT_EQ(fake::peticiones[k].bytes, esperado) << "request " << k;
            EXPECT_EQ(fake::peticiones[k].expected, 8);
            EXPECT_EQ(fake::peticiones[k].showErrors, 1);
            EXPECT_EQ(fake::peticiones[k].tcpPort, 502);
            EXPECT_EQ(fake::peticiones[k].ip, "127.0.0.1");
        }
    }
    // Alarm writes skip register 2050; the all-circuits write skips 2091.
    fake::Reiniciar();
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call.
    ASSERT_EQ(Pruv_KAVRO_Guardar_Alarma(1, 1, Serie(1, 4).data(), "", 0, ""), 1);
    ASSERT_EQ(Pruv_KAVRO_Guardar_CT_Total(1, 1, total.data(), "", 0, ""), 1);
    // No reset happens between the two writes above, so the register map holds what both of them
    // wrote.
    EXPECT_EQ(fake::registros.count(2050), 0u);
    EXPECT_EQ(fake::registros.count(2091), 0u);
}

// The second request is sent only after the first succeeded; a failed second
// leaves the first written and still returns -1.
TEST_F(Escrituras, TwoRequestWritesStopAtTheFirstFailure) {
    // Circuit 5 is inside the table, so the -1 expected below comes from the engine's failure and
    // not from the range check.
    Bytes ct = {0, 1, 0, 2, 5};
    const Bytes total(133, 1);
    const Bytes alarma = {0, 1, 0, 2};
    const std::pair<Escritura, const Bytes*> ops[] = {
        {Pruv_KAVRO_Guardar_Alarma, &alarma}, {Pruv_KAVRO_Guardar_CT, &ct}, {Pruv_KAVRO_Guardar_CT_Total, &total}};
    for (auto [op, forma] : ops) {
        for (const int fallaEn : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "fails at " << fallaEn);
            fake::Reiniciar();
            // The key is the request's position counted from 1, the value the engine's result. The
            // write must report -1 and not pass the engine's -3 on.
            fake::fallos = {{fallaEn, -3}};
            EXPECT_EQ(op(1, 1, forma->data(), "", 0, ""), -1);
            EXPECT_EQ(static_cast<int>(fake::peticiones.size()), fallaEn);
        }
    }
    // These writes send a single request, so only a failure of the first matters. The number is
    // the length of the form in bytes.
    const std::pair<Escritura, int> simples[] = {
        {Pruv_KAVRO_Escribir_Config, 24}, {Pruv_KAVRO_Guardar_Demanda, 10}, {Pruv_KAVRO_Guardar_Config, 4}};
    for (auto [op, n] : simples) {
        fake::Reiniciar();
        fake::fallos = {{1, -1}};
        const Bytes forma(static_cast<std::size_t>(n), 0);
        EXPECT_EQ(op(1, 1, forma.data(), "", 0, ""), -1);
        EXPECT_EQ(fake::peticiones.size(), 1u);
    }
}

TEST_F(Escrituras, CircuitOutsideTheTableSendsNothing) {
    // Valid circuits are 1 to 33. The list takes the neighbours on both sides, 0 and 34, and the
    // largest value a byte can hold.
    for (const int circuito : {0, 34, 99, 255}) {
        fake::Reiniciar();
        const unsigned char forma[] = {0x05, 0xDC, 0x00, 0x01, static_cast<unsigned char>(circuito)};
        EXPECT_EQ(Pruv_KAVRO_Guardar_CT(1, 1, forma, "", 0, ""), -1) << circuito;
        EXPECT_TRUE(fake::peticiones.empty()) << circuito;
    }
    // The lowest valid circuit must map to the first register of each table, with no offset added.
    const unsigned char primero[] = {0, 1, 0, 2, 1};
    ASSERT_EQ(Pruv_KAVRO_Guardar_CT(1, 1, primero, "", 0, ""), 1);
    ASSERT_EQ(fake::peticiones.size(), 2u);
    EXPECT_EQ(fake::peticiones[0].inicio(), 2058);
    EXPECT_EQ(fake::peticiones[1].inicio(), 2092);
}

}  // namespace
