// Measurement, status and configuration reads against a stand-in engine:
// the requests each operation sends, how replies are decoded into the result
// arrays, and what a failure in the middle of a sequence leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "meter/configuration.h"
#include "meter/measurements.h"
#include "tests/meter/fake_engine.h"

namespace {

using LecturaFloat = int (*)(int, std::uint8_t, float*, const char*, int, const char*);
using LecturaBytes = int (*)(int, std::uint8_t, unsigned char*, const char*, int, const char*);

// Marks array entries that nothing has written. No register in these tests decodes to it, so
// finding it means the entry was left alone.
constexpr float CENTINELA = -12345.0f;

// One row per read operation. `llamar` takes both a float and a byte array so that the two kinds
// of read fit the same table, and each uses only its own.
struct Secuencia {
    const char* nombre;
    std::function<int(float*, unsigned char*)> llamar;
    std::vector<std::pair<int, int>> bloques;  // start / count, in the order sent
};

// Binds fixed arguments that the request test looks for later: port 99, meter address 7 and TCP
// port 1502. The byte array is ignored.
std::function<int(float*, unsigned char*)> F(LecturaFloat op) {
    return [op](float* v, unsigned char*) { return op(99, 7, v, "", 1502, "127.0.0.1"); };
}
std::function<int(float*, unsigned char*)> B(LecturaBytes op) {
    return [op](float*, unsigned char* e) { return op(99, 7, e, "", 1502, "127.0.0.1"); };
}

// A float takes two registers, so a 66-register block carries 33 values, one per circuit. Block
// order matters as much as content, because results are stored in the order the blocks arrive.
const std::vector<Secuencia>& Secuencias() {
    static const std::vector<Secuencia> s = {
        {"Leer_Temperatura", F(Pruv_KAVRO_Leer_Temperatura), {{0, 2}}},
        {"Datos_Total", F(Pruv_KAVRO_Datos_Total), {{6, 2}, {8, 66}, {74, 66}, {140, 2}}},
        {"Energia", F(Pruv_KAVRO_Energia), {{142, 66}, {208, 66}}},
        {"LeerMaximosMinimos_Total", F(Pruv_KAVRO_LeerMaximosMinimos_Total),
         {{336, 2}, {338, 66}, {404, 66}, {470, 2}, {472, 66}, {538, 66}}},
        {"Demanda_Actual", F(Pruv_KAVRO_Demanda_Actual), {{1152, 66}, {1218, 66}}},
        {"LeerEstado_D0", B(Pruv_KAVRO_LeerEstado_D0), {{288, 1}}},
        {"LeerEstado_DI", B(Pruv_KAVRO_LeerEstado_DI), {{289, 1}}},
        {"Leer_Conf_Alarm", F(Pruv_KAVRO_Leer_Conf_Alarm), {{2049, 3}}},
        {"Conf_Basica", F(Pruv_KAVRO_Conf_Basica), {{2052, 2}}},
        {"Conf_CT", F(Pruv_KAVRO_Conf_CT), {{2058, 68}}},
        {"Conf_Demanda", F(Pruv_KAVRO_Conf_Demanda), {{2125, 1}, {2126, 4}}},
        {"Leer_Salidas", F(Pruv_KAVRO_Leer_Salidas), {{2130, 12}}},
    };
    return s;
}

class Lecturas : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reiniciar();
        std::fill(std::begin(valores), std::end(valores), CENTINELA);
    }
    // Longer than the longest result, 134 values, so a write just past the end lands on a mark
    // inside the array.
    float valores[200];
    unsigned char estado[2] = {0xEE, 0xEE};
};

TEST_F(Lecturas, EachOperationSendsItsBlocksInOrderAsSilentFunction3Requests) {
    for (const Secuencia& s : Secuencias()) {
        SCOPED_TRACE(s.nombre);
        // Clearing the log for each operation makes request k of the log match block k of the
        // table.
        fake::Reiniciar();
        ASSERT_EQ(s.llamar(valores, estado), 1);
        ASSERT_EQ(fake::peticiones.size(), s.bloques.size());
        for (std::size_t k = 0; k < s.bloques.size(); ++k) {
            const fake::Peticion& p = fake::peticiones[k];
            const auto [inicio, cantidad] = s.bloques[k];
            // The frame is meter address, function 3, start and count, high byte first. Start 2125
            // is 0x084D and goes out as 8 and 77. The count's high byte stays 0, as no block
            // reaches 256 registers.
            const std::vector<unsigned char> esperado = {7, 3, static_cast<unsigned char>(inicio >> 8),
                                                         static_cast<unsigned char>(inicio & 0xFF), 0,
                                                         static_cast<unsigned char>(cantidad)};
            EXPECT_EQ(p.bytes, esperado) << "request " << k;
            // The expected length counts only data bytes, two per register, without the reply's
            // header or checksum.
            EXPECT_EQ(p.expected, 2 * cantidad);
            EXPECT_EQ(p.showErrors, 0);
            EXPECT_EQ(p.port, 99);
            EXPECT_EQ(p.tcpPort, 1502);
            EXPECT_EQ(p.ip, "127.0.0.1");
        }
    }
}

TEST_F(Lecturas, FloatIsHighOrderRegisterFirstHighByteFirst) {
    // 0x4248 followed by 0x0000 is 50.0 only when the first register is the high half; swapped
    // halves would give a tiny number.
    fake::registros[0] = 0x4248;  // 42 48 00 00
    fake::registros[1] = 0x0000;
    ASSERT_EQ(Pruv_KAVRO_Leer_Temperatura(1, 1, valores, "", 0, ""), 1);
    EXPECT_EQ(valores[0], 50.0f);
    EXPECT_EQ(valores[1], CENTINELA);

    // Decoded as sent: no range check, no scaling.
    fake::registros[0] = 0xC2C8;  // -100.0
    ASSERT_EQ(Pruv_KAVRO_Leer_Temperatura(1, 1, valores, "", 0, ""), 1);
    EXPECT_EQ(valores[0], -100.0f);
    fake::registros[0] = 0x7FC0;  // quiet NaN
    ASSERT_EQ(Pruv_KAVRO_Leer_Temperatura(1, 1, valores, "", 0, ""), 1);
    // NaN is unequal to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(valores[0]));
}

// Every register pair holds its own first register number as a float, so the
// value found at an index names the register it came from.
TEST_F(Lecturas, ResultIndexesCarryTheirRegisters) {
    // Runs past register 1283, the last one these reads ask for.
    for (int r = 0; r < 1300; r += 2) fake::PonerFloat(r, static_cast<float>(r));
    struct Caso {
        LecturaFloat op;
        int indice;
        int registro;
    };
    // An index is the number of values in the earlier blocks plus half the register's distance
    // from its block's start. For Energia, register 272 is 33 + (272 - 208) / 2 = 65.
    const Caso casos[] = {
        {Pruv_KAVRO_Leer_Temperatura, 0, 0},
        {Pruv_KAVRO_Datos_Total, 0, 6},           // voltage
        {Pruv_KAVRO_Datos_Total, 1, 8},           // current, circuit 1
        {Pruv_KAVRO_Datos_Total, 33, 72},         // current, circuit 33
        {Pruv_KAVRO_Datos_Total, 34, 74},         // power, circuit 1
        {Pruv_KAVRO_Datos_Total, 66, 138},        // power, circuit 33
        {Pruv_KAVRO_Datos_Total, 67, 140},        // the value after the power block
        {Pruv_KAVRO_Energia, 0, 142},
        {Pruv_KAVRO_Energia, 32, 206},
        {Pruv_KAVRO_Energia, 33, 208},
        {Pruv_KAVRO_Energia, 65, 272},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 0, 336},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 33, 402},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 34, 404},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 66, 468},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 67, 470},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 68, 472},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 100, 536},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 101, 538},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 133, 602},
        {Pruv_KAVRO_Demanda_Actual, 0, 1152},
        {Pruv_KAVRO_Demanda_Actual, 32, 1216},
        {Pruv_KAVRO_Demanda_Actual, 33, 1218},
        {Pruv_KAVRO_Demanda_Actual, 65, 1282},
    };
    for (const Caso& c : casos) {
        // Refilled for each case, so a value left by the previous operation can't pass for this
        // one's.
        std::fill(std::begin(valores), std::end(valores), CENTINELA);
        ASSERT_EQ(c.op(1, 1, valores, "", 0, ""), 1);
        EXPECT_EQ(valores[c.indice], static_cast<float>(c.registro)) << "index " << c.indice;
    }
    // Nothing is written past the result's length.
    const std::pair<LecturaFloat, int> longitudes[] = {{Pruv_KAVRO_Datos_Total, 68},
                                                       {Pruv_KAVRO_Energia, 66},
                                                       {Pruv_KAVRO_LeerMaximosMinimos_Total, 134},
                                                       {Pruv_KAVRO_Demanda_Actual, 66}};
    for (auto [op, longitud] : longitudes) {
        std::fill(std::begin(valores), std::end(valores), CENTINELA);
        ASSERT_EQ(op(1, 1, valores, "", 0, ""), 1);
        // The last entry must be written and the next one not, which pins the length from both
        // sides.
        EXPECT_NE(valores[longitud - 1], CENTINELA);
        EXPECT_EQ(valores[longitud], CENTINELA) << "length " << longitud;
    }
}

// A failed transaction ends the read at once: exactly the blocks before it
// were requested and decoded, the failing block and later ones untouched.
TEST_F(Lecturas, FailureInTheMiddleKeepsEarlierBlocksOnly) {
    for (int r = 0; r < 1300; r += 2) fake::PonerFloat(r, 1.5f);
    struct Caso {
        LecturaFloat op;
        int fallaEn;      // transaction that fails
        int frescos;      // indexes [0, frescos) decoded
        int longitud;
    };
    // `frescos` adds up the blocks before the failing one. The six-block read failing at its third
    // has 1 + 33 = 34 values, and at its sixth 1 + 33 + 33 + 1 + 33 = 101.
    const Caso casos[] = {
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 3, 34, 134},
        {Pruv_KAVRO_LeerMaximosMinimos_Total, 6, 101, 134},
        {Pruv_KAVRO_Datos_Total, 1, 0, 68},
        {Pruv_KAVRO_Datos_Total, 4, 67, 68},
        {Pruv_KAVRO_Energia, 2, 33, 66},
        {Pruv_KAVRO_Demanda_Actual, 2, 33, 66},
        {Pruv_KAVRO_Leer_Temperatura, 1, 0, 1},
    };
    // Whatever negative code the transaction gives, the operation must answer -1.
    for (const int codigo : {-1, -2, -3, -4, -5, -6, -10054}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(testing::Message() << "fails at " << c.fallaEn << " with " << codigo);
            // Only the log is cleared, which restarts transaction numbering at 1. Reiniciar would
            // also empty the register table filled above.
            fake::peticiones.clear();
            fake::fallos = {{c.fallaEn, codigo}};
            std::fill(std::begin(valores), std::end(valores), CENTINELA);
            EXPECT_EQ(c.op(1, 1, valores, "", 0, ""), -1);
            EXPECT_EQ(static_cast<int>(fake::peticiones.size()), c.fallaEn);
            for (int i = 0; i < c.longitud; ++i) {
                EXPECT_EQ(valores[i], i < c.frescos ? 1.5f : CENTINELA) << "index " << i;
            }
        }
    }
}

TEST_F(Lecturas, ConfigurationRecordsHoldTheUnsignedFieldValues) {
    fake::registros[2049] = 125;     // 12.5 in tenths
    fake::registros[2050] = 65535;   // carried along, exact
    fake::registros[2051] = 0;
    fake::registros[2052] = 0x0A03;  // two 8-bit fields: 10 and 3
    fake::registros[2053] = 100;
    fake::registros[2058] = 1500;    // circuit 1 digits
    fake::registros[2090] = 4321;    // circuit 33 digits
    fake::registros[2092] = 1;       // circuit 1 places
    fake::registros[2124] = 3;       // circuit 33 places
    fake::registros[2125] = 0xFF01;
    fake::registros[2126] = 7;
    fake::registros[2129] = 40000;
    for (int r = 2130; r <= 2141; ++r) fake::registros[r] = static_cast<std::uint16_t>(r - 2000);

    ASSERT_EQ(Pruv_KAVRO_Leer_Conf_Alarm(1, 1, valores, "", 0, ""), 1);
    // Three registers give three values; the fourth entry must still hold the mark.
    EXPECT_EQ((std::vector<float>{valores, valores + 4}), (std::vector<float>{125, 65535, 0, CENTINELA}));

    ASSERT_EQ(Pruv_KAVRO_Conf_Basica(1, 1, valores, "", 0, ""), 1);
    // The first register splits into its two bytes, so two registers give three values.
    EXPECT_EQ((std::vector<float>{valores, valores + 3}), (std::vector<float>{10, 3, 100}));

    ASSERT_EQ(Pruv_KAVRO_Conf_CT(1, 1, valores, "", 0, ""), 1);
    // Here the index is the register minus 2058. The block runs on to register 2125, which arrives
    // whole at index 67, whereas the demand read splits that same register into 255 and 1.
    EXPECT_EQ(valores[0], 1500);
    EXPECT_EQ(valores[32], 4321);
    EXPECT_EQ(valores[34], 1);
    EXPECT_EQ(valores[66], 3);
    EXPECT_EQ(valores[67], 0xFF01);
    EXPECT_EQ(valores[68], CENTINELA);

    // The current read filled entries up to 67, so the marks must be restored before entry 6 can
    // show where the demand record ends.
    std::fill(std::begin(valores), std::end(valores), CENTINELA);
    ASSERT_EQ(Pruv_KAVRO_Conf_Demanda(1, 1, valores, "", 0, ""), 1);
    // 40000 is above the signed 16-bit range and must not come out negative. Registers 2127 and
    // 2128 were never set and read as 0.
    EXPECT_EQ((std::vector<float>{valores, valores + 7}), (std::vector<float>{255, 1, 7, 0, 0, 40000, CENTINELA}));

    ASSERT_EQ(Pruv_KAVRO_Leer_Salidas(1, 1, valores, "", 0, ""), 1);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(valores[k], 130 + k);
}

TEST_F(Lecturas, StatusIsTheRegistersTwoBytesAsTheyArrive) {
    fake::registros[288] = 0x0200;  // output 2 closed, output 1 open
    fake::registros[289] = 0x0F80;
    ASSERT_EQ(Pruv_KAVRO_LeerEstado_D0(1, 1, estado, "", 0, ""), 1);
    // The register's high byte goes to entry 0 and its low byte to entry 1, with no bits decoded.
    EXPECT_EQ(estado[0], 0x02);
    EXPECT_EQ(estado[1], 0x00);
    ASSERT_EQ(Pruv_KAVRO_LeerEstado_DI(1, 1, estado, "", 0, ""), 1);
    EXPECT_EQ(estado[0], 0x0F);
    EXPECT_EQ(estado[1], 0x80);

    // Two reads have already been logged in this test, so the next is number 3. After it fails,
    // `estado` still holds the bytes of the input read.
    fake::fallos = {{3, -3}};
    EXPECT_EQ(Pruv_KAVRO_LeerEstado_D0(1, 1, estado, "", 0, ""), -1);
    EXPECT_EQ(estado[0], 0x0F);  // untouched
}

TEST_F(Lecturas, SingleRequestConfigurationReadLeavesRecordUntouchedOnFailure) {
    // These reads send one request each, so failing the first must leave nothing behind.
    // Conf_Demanda sends two and is tested separately.
    const LecturaFloat ops[] = {Pruv_KAVRO_Leer_Conf_Alarm, Pruv_KAVRO_Conf_Basica, Pruv_KAVRO_Conf_CT,
                                Pruv_KAVRO_Leer_Salidas};
    for (auto op : ops) {
        fake::peticiones.clear();
        fake::fallos = {{1, -3}};
        EXPECT_EQ(op(1, 1, valores, "", 0, ""), -1);
        EXPECT_EQ(fake::peticiones.size(), 1u);
        // 68 is the length of the longest of these records, the current one.
        for (int k = 0; k < 68; ++k) ASSERT_EQ(valores[k], CENTINELA);
    }
}

TEST_F(Lecturas, DemandFailingOnItsSecondRequestKeepsTheFirstTwoSlots) {
    fake::registros[2125] = 0x0504;
    // This register belongs to the second request. Had that block been decoded, the 9 would show
    // at index 3 in place of the mark.
    fake::registros[2127] = 9;
    fake::fallos = {{2, -3}};
    EXPECT_EQ(Pruv_KAVRO_Conf_Demanda(1, 1, valores, "", 0, ""), -1);
    EXPECT_EQ(fake::peticiones.size(), 2u);
    EXPECT_EQ((std::vector<float>{valores, valores + 6}),
              (std::vector<float>{5, 4, CENTINELA, CENTINELA, CENTINELA, CENTINELA}));
}

// A reply that does not announce the block's data bytes would be decoded from
// an earlier reply's leftovers; it fails the read instead.
TEST_F(Lecturas, ReplyWithWrongByteCountFailsTheRead) {
    fake::PonerFloat(6, 230.0f);
    // The first block has two registers, so its reply should announce 4 bytes; these cases
    // announce 2 and 6. The transaction itself succeeds, so the read has to compare the count, and
    // it stops before asking for its second block.
    for (const int desvio : {-2, 2}) {
        fake::peticiones.clear();
        fake::byteCountDesvio = desvio;
        EXPECT_EQ(Pruv_KAVRO_Datos_Total(1, 1, valores, "", 0, ""), -1);
        EXPECT_EQ(fake::peticiones.size(), 1u);
        EXPECT_EQ(valores[0], CENTINELA);
    }
}

}  // namespace
