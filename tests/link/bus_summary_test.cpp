// The bus summary on a link held as a value, against a simulated bus over
// RTU over TCP: unit 1 answers, unit 7 late, unit 9 with bad CRCs, unit 12
// not at all. The figures and the advice name each.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "link/bus_summary.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link_test_support.h"
#include "sim_process.h"

namespace {

constexpr int ESPERA_PASOS = 30;  // x 10 ms: a reply wait of 0.3 s

// Runs a simulator and one link to it. A test calls Abrir with the faults it wants, attaches its
// summary to e, and only then sends requests with Pedir, since the summary counts just what passes
// while it is attached.
class BusSummary : public ::testing::Test {
protected:
    void Abrir(const std::vector<std::string>& faltas) {
        InstallTestTextTable();
        // Only these three units are simulated, so a request to unit 12 gets no reply at all.
        std::vector<std::string> args{"--frozen", "--unit", "1,7,9"};
        args.insert(args.end(), faltas.begin(), faltas.end());
        ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
        TiemposModbus t = FastTiming();
        t.pasosRtuTCP = ESPERA_PASOS;
        Pruv_Modbus_FijarTiempos(e, &t);
        e.ajustes.puerto = PUERTO_TCP;
        // The simulator's port can be asked for only after it has started, so the link settings
        // are filled in after sim.start.
        e.ajustes.tcpPuerto = sim.rtuTcpPort();
        e.ajustes.puertoDeTrama = sim.rtuTcpPort();
        std::snprintf(e.ajustes.ip, sizeof e.ajustes.ip, "127.0.0.1");
        ASSERT_GE(Pruv_Abrir_Puerto(e, PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(sim.rtuTcpPort()), e.ajustes.ip), 0);
    }
    // Reads one register at address 100 with function 3. The request is 6 bytes long (unit,
    // function, two for the address, two for the count) and the reply carries 2 data bytes. The
    // result is MODBUS_OK on success.
    int Pedir(int unidad) {
        Pruv_Comando_Lectura(static_cast<unsigned char>(unidad), 3, 100, 1, e.tx);
        e.ajustes.identidad = static_cast<std::uint8_t>(unidad);
        return Transmitir(e, e.tx, 6, e.rx, 2, 0);
    }
    // Closes the link while the simulator is still running: sim is a member and is destroyed only
    // after this.
    void TearDown() override { Pruv_Cerrar_Puerto(e, PUERTO_TCP); }

    SimProcess sim;
    Enlace e;
};

TEST_F(BusSummary, NamesTheLateTheDamagedAndTheSilentUnit) {
    // Unit 7 answers 120 ms late, inside the 300 ms wait, so it must count as slow and not as
    // timed out. Unit 9 spoils all of its replies.
    Abrir({"--delay", "7:120", "--bad-crc-share", "9:100"});
    ResumenBus r;
    Pruv_ResumenBus_Observar(r, e);
    // Three rounds give each unit three requests, which is where the lower bounds of 3 below come
    // from.
    for (int i = 0; i < 3; ++i)
        for (const int u : {1, 7, 9, 12}) Pedir(u);

    const EstadisticaUnidad& uno = r.unidades[1];
    EXPECT_GE(uno.respuestas, 3);
    EXPECT_EQ(uno.tiempos + uno.crc + uno.ajenas + uno.excepciones, 0);
    const FigurasTiempo lenta = Pruv_FigurasTiempo(r.unidades[7]);
    EXPECT_GE(lenta.mediana, 0.12);
    EXPECT_LT(lenta.mediana, 0.3);
    EXPECT_GE(lenta.maximo, lenta.percentil95);
    EXPECT_LT(Pruv_FigurasTiempo(uno).mediana, 0.1);
    // A reply with a bad CRC is counted under crc and not as an answer, so unit 9 ends with none
    // although it replied.
    EXPECT_EQ(r.unidades[9].respuestas, 0);
    EXPECT_GE(r.unidades[9].crc, 3);
    EXPECT_EQ(r.unidades[12].respuestas, 0);
    EXPECT_GE(r.unidades[12].tiempos, 3);
    EXPECT_NEAR(r.unidades[12].esperaAgotada, 0.3, 1e-9);

    const std::string texto = Pruv_TextoResumenBus(r);
    EXPECT_NE(texto.find("unit 12 never answered: check its unit id, its address switch or its wiring"), std::string::npos) << texto;
    EXPECT_NE(texto.find("unit 9: CRC errors on every reply: check baud rate and parity, or the bus termination"),
              std::string::npos) << texto;
    // The space after the number matters: without it, "unit 1" would also match the advice about
    // unit 12.
    EXPECT_EQ(texto.find("unit 1 "), std::string::npos) << "unit 1 answered well:\n" << texto;
    EXPECT_EQ(texto.find("unit 7 "), std::string::npos) << "unit 7 is slow but well within its wait:\n" << texto;
    EXPECT_EQ(texto.rfind("unit  asked  answered  median ms  95% ms  max ms  time-outs  CRC  exceptions  foreign\n", 0), 0u)
        << texto;
}

// A unit that lets a short wait run out but answers a longer one is slow,
// not silent: the advice gives its time and the wait it missed.
TEST_F(BusSummary, AUnitLaterThanItsWaitIsNamedWithBothTimes) {
    Abrir({"--delay", "7:450"});
    ResumenBus r;
    Pruv_ResumenBus_Observar(r, e);
    // The reply takes 450 ms and the wait is 300 ms, so this request fails. The wait of 100 steps
    // set next, one second, lets the same unit answer.
    EXPECT_NE(Pedir(7), MODBUS_OK);
    TiemposModbus t = e.tiempos;
    t.pasosRtuTCP = 100;
    Pruv_Modbus_FijarTiempos(e, &t);
    EXPECT_EQ(Pedir(7), MODBUS_OK);
    const std::vector<Consejo> c = Pruv_ConsejosBus(r);
    ASSERT_EQ(c.size(), 1u) << Pruv_TextoResumenBus(r);
    EXPECT_EQ(c[0].tipo, CONSEJO_LENTA);
    const std::string linea = Pruv_TextoConsejo(c[0]);
    // Matching just the first digit accepts 400 to 499 ms, which leaves room for transport time on
    // top of the 450 ms delay. The wait named must be the 300 ms that ran out, not the longer one
    // now in force.
    EXPECT_EQ(linea.rfind("unit 7 answers after 4", 0), 0u) << linea;
    EXPECT_NE(linea.find(" ms on average; its wait is 300 ms"), std::string::npos) << linea;
}

// Detached, the link's exchanges no longer count; a reset forgets the
// figures and keeps counting.
TEST_F(BusSummary, DetachAndResetAsAsked) {
    Abrir({});
    ResumenBus r;
    Pruv_ResumenBus_Observar(r, e);
    ASSERT_EQ(Pedir(1), MODBUS_OK);
    Pruv_ResumenBus_Reiniciar(r);
    EXPECT_TRUE(r.unidades.empty());
    ASSERT_EQ(Pedir(1), MODBUS_OK);
    // One and not two: the request before the reset is forgotten, while the summary is still
    // attached and counts the one after it.
    EXPECT_EQ(r.unidades[1].pedidas, 1);
    EXPECT_EQ(r.unidades[1].respuestas, 1);
    // Detaching keeps the figures gathered so far, so the count stays at 1 after another good
    // request. Both observer lists of the link must end up empty.
    Pruv_ResumenBus_Dejar(r);
    ASSERT_EQ(Pedir(1), MODBUS_OK);
    EXPECT_EQ(r.unidades[1].pedidas, 1);
    EXPECT_TRUE(e.observadores.tramas.empty());
    EXPECT_TRUE(e.observadores.resultados.empty());
}

// Median and 95th percentile by nearest rank over the times kept.
TEST(BusSummaryFigures, NearestRank) {
    struct Case {
        std::vector<double> tiempos;
        double mediana, p95, maximo;
    } casos[] = {
        {{0.1}, 0.1, 0.1, 0.1},
        {{0.3, 0.1, 0.2}, 0.2, 0.3, 0.3},
        {{0.4, 0.1, 0.3, 0.2}, 0.2, 0.4, 0.4},
    };
    // The rank is the share times the number of values, rounded up. For four values the median is
    // the 2nd, 0.2, not the average 0.25, and the 95th percentile is rank 3.8, so the 4th, 0.4.
    for (const Case& c : casos) {
        EstadisticaUnidad u;
        for (double t : c.tiempos) {
            u.ultimos.push_back(t);
            // The maximum is a field of its own, not taken from the list of times, so the test has
            // to keep it up to date by hand.
            u.maximo = std::max(u.maximo, t);
            ++u.respuestas;
        }
        const FigurasTiempo f = Pruv_FigurasTiempo(u);
        EXPECT_DOUBLE_EQ(f.mediana, c.mediana);
        EXPECT_DOUBLE_EQ(f.percentil95, c.p95);
        EXPECT_DOUBLE_EQ(f.maximo, c.maximo);
    }
    EstadisticaUnidad veinte;
    // Added from largest to smallest, so the right answers need the times sorted first. Of 20
    // values the median is the 10th, 0.10, and the 95th percentile the 19th, 0.19.
    for (int i = 20; i >= 1; --i) {
        veinte.ultimos.push_back(i / 100.0);
        ++veinte.respuestas;
    }
    EXPECT_DOUBLE_EQ(Pruv_FigurasTiempo(veinte).mediana, 0.10);
    EXPECT_DOUBLE_EQ(Pruv_FigurasTiempo(veinte).percentil95, 0.19);
}

}  // namespace
