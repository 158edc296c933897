// Two links held as values, each on its own thread against its own simulator
// (one Modbus TCP, one RTU over TCP): their transactions run at the same time
// and each reads its own meter's registers, never the other's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "link/engine.h"
#include "link/frame_trace.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/link_control.h"
#include "link_test_support.h"
#include "sim_process.h"

namespace {

struct Lecturas {
    std::vector<int> resultados;
    std::vector<unsigned> valores;  // register 100 of each read
};

// Opens `e` to the simulator's port and reads register 100 `veces` times.
void Leer(Enlace& e, int puertoTcp, bool modbusTcp, int veces, Lecturas& l) {
    const TiemposModbus fast = FastTiming();
    Pruv_Modbus_FijarTiempos(e, &fast);
    e.ajustes.puerto = PUERTO_TCP;
    e.ajustes.identidad = 1;
    e.ajustes.tcpPuerto = puertoTcp;
    e.ajustes.puertoDeTrama = modbusTcp ? TCP_PUERTO_MODBUS : puertoTcp;
    std::snprintf(e.ajustes.ip, sizeof e.ajustes.ip, "127.0.0.1");
    if (Pruv_Abrir_Puerto(e, PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(puertoTcp), e.ajustes.ip) < 0) return;
    for (int i = 0; i < veces; ++i) {
        Pruv_Comando_Lectura(1, 3, 100, 1, e.tx);
        l.resultados.push_back(Transmitir(e, e.tx, 6, e.rx, 2, 0));
        l.valores.push_back((static_cast<unsigned>(e.rx[3]) << 8) | e.rx[4]);
    }
    Pruv_Cerrar_Puerto(e, PUERTO_TCP);
}

TEST(TwoLinks, RunTransactionsAtOnceOnTwoThreads) {
    InstallTestTextTable();
    SimProcess simA, simB;
    // A reply delay long enough that the two links' waits overlap.
    ASSERT_TRUE(simA.start({"--frozen", "--set", "100=1111", "--delay", "60"}, true, false)) << simA.error();
    ASSERT_TRUE(simB.start({"--frozen", "--set", "100=2222", "--delay", "60"}, false, true)) << simB.error();

    Enlace a, b;
    // How many requests are out and unanswered at once, across both links.
    std::atomic<int> enCurso{0}, maximo{0};
    for (Enlace* e : {&a, &b}) {
        Pruv_ObservarTramas(e->observadores, [&](int sentido, const unsigned char*, int, int) {
            if (sentido != TRAMA_ENVIADA) return;
            const int n = ++enCurso;
            int m = maximo.load();
            while (n > m && !maximo.compare_exchange_weak(m, n)) {}
        });
        Pruv_ObservarResultados(e->observadores, [&](int) { --enCurso; });
    }

    constexpr int VECES = 8;
    Lecturas la, lb;
    std::thread ta([&] { Leer(a, simA.tcpPort(), true, VECES, la); });
    std::thread tb([&] { Leer(b, simB.rtuTcpPort(), false, VECES, lb); });
    ta.join();
    tb.join();

    EXPECT_EQ(la.resultados, std::vector<int>(VECES, MODBUS_OK));
    EXPECT_EQ(lb.resultados, std::vector<int>(VECES, MODBUS_OK));
    EXPECT_EQ(la.valores, std::vector<unsigned>(VECES, 1111u));
    EXPECT_EQ(lb.valores, std::vector<unsigned>(VECES, 2222u));
    EXPECT_EQ(maximo.load(), 2) << "the two links never waited for their replies at the same time";
    // Each link's own record of its last transaction.
    EXPECT_EQ(a.ultimo.resultado, MODBUS_OK);
    EXPECT_EQ(b.ultimo.resultado, MODBUS_OK);
}

}  // namespace
