// The register-map operations over real links against kavro-sim: the request
// sequences the simulator logs, decoding of pinned values, failures in the
// middle of a sequence, and writes that land in the meter's registers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/link_control.h"
#include "link/link_settings.h"
#include "meter/configuration.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "tests/support/sim_process.h"

namespace {

// Fills output arrays before a call that is meant to fail, so a slot the call never wrote can be
// told from one that was decoded. A float holds -12345 exactly, which is why the tests can compare
// it with plain equality.
constexpr float CENTINELA = -12345.0f;
constexpr const char* LOCAL = "127.0.0.1";

struct Pedido {
    int function;
    int address;
    int count;
    // The defaulted comparison lets two whole sequences be compared in one EXPECT_EQ, order
    // included.
    bool operator==(const Pedido&) const = default;
};

// Reduces the simulator's log to function, address and count. Link, unit, outcome and written data
// are dropped here, so a test that cares about them has to look at sim.requests() itself.
std::vector<Pedido> Pedidos(const SimProcess& sim) {
    std::vector<Pedido> p;
    for (const SimRequest& r : sim.requests()) p.push_back({r.function, r.address, r.count});
    return p;
}

// GoogleTest finds this operator through the argument's type and uses it to print both sequences
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Pedido& p) {
    return os << "{" << p.function << ", " << p.address << ", " << p.count << "}";
}

// RTU frames over TCP: the quickest of the three paths (0.15 s a transaction).
class MedidorSimulado : public ::testing::Test {
protected:
    // Brings up the simulator first, because the TCP port to dial is known only once it runs, then
    // opens the link. abierto is set last: if an assertion above it returns early, TearDown does
    // not close a port that was never opened.
    void Arrancar(std::vector<std::string> args) {
        ASSERT_TRUE(sim.start(std::move(args), false, true)) << sim.error();
        Puerto = PUERTO_TCP;
        std::snprintf(IP, sizeof IP, "%s", LOCAL);
        TCP_Puerto = sim.rtuTcpPort();
        ASSERT_GE(Pruv_Abrir_Puerto(PUERTO_TCP, 9600, 8, 0, 1, static_cast<unsigned short>(TCP_Puerto), IP), 0);
        abierto = true;
    }
    // Runs after a failed assertion in the test body too. The port is closed before the simulator
    // stops, so the client lets go of the link while its peer is still there.
    void TearDown() override {
        if (abierto) Pruv_Cerrar_Puerto(PUERTO_TCP);
        sim.stop();
    }
    SimProcess sim;
    bool abierto = false;
};

TEST_F(MedidorSimulado, EveryReadSendsItsRequestSequence) {
    Arrancar({"--frozen"});
    // One buffer serves all the float reads, because this test looks only at return codes and
    // logged requests and never at the decoded values.
    float v[200];
    unsigned char e[2];
    ASSERT_EQ(Pruv_KAVRO_Leer_Temperatura(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Datos_Total(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Energia(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_LeerMaximosMinimos_Total(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Demanda_Actual(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_LeerEstado_D0(Puerto, 1, e, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_LeerEstado_DI(Puerto, 1, e, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Leer_Conf_Alarm(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Conf_Basica(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Conf_CT(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Conf_Demanda(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    ASSERT_EQ(Pruv_KAVRO_Leer_Salidas(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);

    // Each entry is function, first register and register count. A float takes two registers, so a
    // 66-register block holds 33 of them: the block at 8 ends at 73 and the next starts at 74. The
    // 68-register read at 2058 runs through 2125, the register that the demand configuration then
    // reads again on its own.
    const std::vector<Pedido> esperado = {
        {3, 0, 2},                                                                    // temperature
        {3, 6, 2},    {3, 8, 66},    {3, 74, 66},   {3, 140, 2},                      // voltage, currents, powers, 140
        {3, 142, 66}, {3, 208, 66},                                                   // energy
        {3, 336, 2},  {3, 338, 66},  {3, 404, 66},  {3, 470, 2}, {3, 472, 66}, {3, 538, 66},  // maxima, minima
        {3, 1152, 66}, {3, 1218, 66},                                                 // demand
        {3, 288, 1},  {3, 289, 1},                                                    // output, input states
        {3, 2049, 3}, {3, 2052, 2},  {3, 2058, 68}, {3, 2125, 1}, {3, 2126, 4}, {3, 2130, 12},
    };
    // The log is written by another process, so the test waits for the expected number of entries
    // before comparing. The comparison that follows also catches a surplus request that has been
    // logged by then.
    ASSERT_TRUE(sim.waitForRequests(esperado.size()));
    EXPECT_EQ(Pedidos(sim), esperado);
    for (const SimRequest& r : sim.requests()) {
        EXPECT_EQ(r.link, "rtu-tcp");
        EXPECT_EQ(r.unit, 1);
        EXPECT_EQ(r.outcome, "answered");
    }
}

TEST_F(MedidorSimulado, PinnedValuesLandAtTheirIndexesAndSlots) {
    // Pinned addresses are the first and last entries of their blocks where possible. Circuit 33
    // is 32 entries after circuit 1, so its current sits at 8 + 2 * 32 = 72 and its power at 74 +
    // 2 * 32 = 138.
    Arrancar({"--frozen", "--set-float", "0=50", "--set-float", "6=230.5", "--set-float", "72=33.25",
              "--set-float", "138=-66.5", "--set-float", "140=140.75", "--set", "2052=0x0A03", "--set", "2053=100",
              "--set", "2058=1500", "--set", "2092=1", "--set", "2090=5000", "--set", "2124=3", "--set", "288=0x0200"});
    float v[kavro::LEN_DATOS_TOTAL];
    ASSERT_EQ(Pruv_KAVRO_Leer_Temperatura(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    EXPECT_EQ(v[0], 50.0f);
    ASSERT_EQ(Pruv_KAVRO_Datos_Total(Puerto, 1, v, Telefono, TCP_Puerto, IP), 1);
    // The three reads are laid end to end in v: register 6 gives index 0, the block at 8 fills 1
    // to 33, the block at 74 fills 34 to 66, and register 140 gives 67.
    EXPECT_EQ(v[0], 230.5f);
    EXPECT_EQ(v[33], 33.25f);   // current of circuit 33
    EXPECT_EQ(v[66], -66.5f);   // power of circuit 33
    EXPECT_EQ(v[67], 140.75f);  // registers 140-141

    ConfBasica basica;
    ASSERT_EQ(Pruv_KAVRO_Conf_Basica(Puerto, 1, basica, Telefono, TCP_Puerto, IP), 1);
    // Register 2052 carries two values, high byte first: 0x0A03 splits into 10 and 3. Register
    // 2053 is taken whole.
    EXPECT_EQ(basica[0], 10);
    EXPECT_EQ(basica[1], 3);
    EXPECT_EQ(basica[2], 100);

    ConfCT ct;
    ASSERT_EQ(Pruv_KAVRO_Conf_CT(Puerto, 1, ct, Telefono, TCP_Puerto, IP), 1);
    // The index into ct is the register minus 2058, so a circuit's decimal places lie 34 slots
    // after its digits (2092 - 2058). Digits 1500 with 1 place mean 150.0, and 5000 with 3 places
    // mean 5.0.
    EXPECT_EQ(kavro::CorrienteNominal(static_cast<unsigned>(ct[0]), static_cast<unsigned>(ct[34])), 150.0);
    EXPECT_EQ(kavro::CorrienteNominal(static_cast<unsigned>(ct[32]), static_cast<unsigned>(ct[66])), 5.0);

    EstadoDigital salidas;
    ASSERT_EQ(Pruv_KAVRO_LeerEstado_D0(Puerto, 1, salidas, Telefono, TCP_Puerto, IP), 1);
    // Register 288 holds 0x0200 and its high byte comes first, so byte 0 is 0x02, where bit 1
    // stands for output 2.
    EXPECT_EQ(salidas[0], 0x02);  // output 2 closed, output 1 open
    EXPECT_EQ(salidas[1], 0x00);
}

TEST_F(MedidorSimulado, ExceptionInTheMiddleStopsTheSequence) {
    // The range pins every float from 336 up to the one starting at 602, the last of the final
    // block (538 + 64), so any slot decoded from these reads shows 7.5. The number after the colon
    // is the exception code to answer with.
    Arrancar({"--frozen", "--set-float", "336-602=7.5", "--exception-at", "404:2", "--set", "2125=0x0504",
              "--exception-at", "2126"});
    float v[kavro::LEN_MAXMIN];
    std::fill(std::begin(v), std::end(v), CENTINELA);
    EXPECT_EQ(Pruv_KAVRO_LeerMaximosMinimos_Total(Puerto, 1, v, Telefono, TCP_Puerto, IP), -1);
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(Pedidos(sim), (std::vector<Pedido>{{3, 336, 2}, {3, 338, 66}, {3, 404, 66}}));
    EXPECT_EQ(sim.requests()[2].outcome, "exception 02");
    // The two answered requests deliver 1 + 33 values, indexes 0 to 33. The refused block at 404
    // and the blocks after it must leave their slots untouched.
    for (int i = 0; i < kavro::LEN_MAXMIN; ++i) ASSERT_EQ(v[i], i <= 33 ? 7.5f : CENTINELA) << "index " << i;

    // Without this the next wait would be satisfied by the three requests already logged.
    sim.clearLog();
    ConfDemanda d;
    std::fill(std::begin(d), std::end(d), CENTINELA);
    EXPECT_EQ(Pruv_KAVRO_Conf_Demanda(Puerto, 1, d, Telefono, TCP_Puerto, IP), -1);
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(Pedidos(sim), (std::vector<Pedido>{{3, 2125, 1}, {3, 2126, 4}}));
    // Register 2125 holds 0x0504, which decodes to 5 and 4 before the second request is refused.
    // Values already decoded stay in the caller's array even though the call returns -1.
    EXPECT_EQ((std::vector<float>(d, d + 6)), (std::vector<float>{5, 4, CENTINELA, CENTINELA, CENTINELA, CENTINELA}));
}

TEST_F(MedidorSimulado, WritesLandInTheMetersRegisters) {
    // The exception hits the write that starts at 2092. The read at the end starts at 2058 and is
    // expected to succeed although its range includes 2092.
    Arrancar({"--frozen", "--exception-at", "2092"});
    const unsigned char basica[] = {0x0A, 0x03, 0x00, 0x64};
    ASSERT_EQ(Pruv_KAVRO_Guardar_Config(Puerto, 1, basica, Telefono, TCP_Puerto, IP), 1);
    // The last byte is the circuit number and is not sent. Circuit 33 selects registers 2058 + 32
    // = 2090 for the digits and 2092 + 32 = 2124 for the places; 0x05DC is 1500.
    const unsigned char ct33[] = {0x05, 0xDC, 0x00, 0x01, 33};  // 1500, 1 place
    ASSERT_EQ(Pruv_KAVRO_Guardar_CT(Puerto, 1, ct33, Telefono, TCP_Puerto, IP), 1);
    // Limits travel in tenths: 0x007D is 125 for 12.5, and 0x012C is 300 for 30.0.
    const unsigned char alarma[] = {0x00, 0x7D, 0x01, 0x2C};    // 12.5 and 30.0
    ASSERT_EQ(Pruv_KAVRO_Guardar_Alarma(Puerto, 1, alarma, Telefono, TCP_Puerto, IP), 1);
    // The places block answers with an exception: the digits stay written.
    std::vector<unsigned char> total(kavro::LEN_ESCRITURA_CT_TOTAL, 0);
    // Byte 1 is the low half of the first register, so circuit 1 gets digits 42 and the other
    // circuits get 0.
    total[1] = 42;
    EXPECT_EQ(Pruv_KAVRO_Guardar_CT_Total(Puerto, 1, total.data(), Telefono, TCP_Puerto, IP), -1);

    ASSERT_TRUE(sim.waitForRequests(7));
    const auto r = sim.requests();
    EXPECT_EQ(Pedidos(sim), (std::vector<Pedido>{{16, 2052, 2}, {16, 2090, 1}, {16, 2124, 1}, {16, 2049, 1},
                                                 {16, 2051, 1}, {16, 2058, 33}, {16, 2092, 33}}));
    // The indexing below needs all seven entries, hence an assertion that ends the test.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].written, (std::vector<std::uint16_t>{0x0A03, 0x0064}));
    EXPECT_EQ(r[1].written, (std::vector<std::uint16_t>{1500}));
    EXPECT_EQ(r[2].written, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(r[3].written, (std::vector<std::uint16_t>{125}));
    EXPECT_EQ(r[4].written, (std::vector<std::uint16_t>{300}));
    EXPECT_EQ(r[5].outcome, "answered");
    EXPECT_EQ(r[6].outcome, "exception 04");

    ConfCT ct;
    ASSERT_EQ(Pruv_KAVRO_Conf_CT(Puerto, 1, ct, Telefono, TCP_Puerto, IP), 1);
    // The all-circuits digits landed; its places did not, so circuit 33
    // keeps the places of the single-circuit write.
    EXPECT_EQ(ct[0], 42);
    // The single-circuit write had put 1500 here, and the all-circuits block replaced it with 0.
    EXPECT_EQ(ct[32], 0);
    EXPECT_EQ(ct[66], 1);
}

}  // namespace
