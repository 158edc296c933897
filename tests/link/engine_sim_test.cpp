// The transaction engine against kavro-sim on all three paths: Modbus RTU on
// a pseudo-terminal, Modbus TCP and RTU over TCP, through the simulator's
// fault switches. What reached the meter is read from its request log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/engine.h"
#include "link/frame_trace.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/transaction_detail.h"
#include "link_test_support.h"
#include "link/frames.h"
#include "platform/registry.h"
#include "sim_process.h"

namespace {

enum Path { SERIE, MODBUS_TCP, RTU_TCP };
const char* const PATH_NAMES[] = {"Serial", "ModbusTcp", "RtuOverTcp"};
constexpr int SERIAL_PORT = 5;

const std::string A = "trffc_a.ico", B = "trffc_b.ico", C = "trffc_c.ico", D = "trffc_d.ico";

class EngineOnSim : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        InstallTestTextTable();
        InstallRecorders();
        const TiemposModbus fast = FastTiming();
        Pruv_Modbus_FijarTiempos(&fast);
    }
    void TearDown() override {
        if (opened_) Pruv_Cerrar_Puerto(Puerto);
        Pruv_Modbus_FijarTiempos(nullptr);
        ClearRecords();
    }

    // Starts the simulator on this test's path and opens the link to it.
    void startAndOpen(std::vector<std::string> args) {
        const Path p = GetParam();
        ASSERT_TRUE(sim_.start(args, p == MODBUS_TCP, p == RTU_TCP, p == SERIE)) << sim_.error();
        if (p == SERIE) {
            // The port number reaches the pseudo-terminal through the settings store.
            ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM5", sim_.ptyPath().c_str()), 0);
            Puerto = SERIAL_PORT;
            TCP_Puerto = 0;
            IP[0] = '\0';
            ASSERT_GE(Pruv_Abrir_Puerto(SERIAL_PORT, 9600, 8, 0, 1, 0, IP), 0);
        } else {
            Puerto = PUERTO_TCP;
            TCP_Puerto = p == MODBUS_TCP ? sim_.tcpPort() : sim_.rtuTcpPort();
            std::snprintf(IP, sizeof IP, "127.0.0.1");
            // Modbus TCP framing is chosen by port 502; the simulator listens
            // elsewhere, so the engine is told its port as TCP_PUERTO_MODBUS.
            ASSERT_GE(Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(TCP_Puerto), IP), 0);
        }
        opened_ = true;
        trayImages.clear();
    }

    int enginePort() const { return GetParam() == MODBUS_TCP ? TCP_PUERTO_MODBUS : TCP_Puerto; }

    int read(int first, int count, int showErrors = 0, std::uint8_t unit = 1) {
        Pruv_Comando_Lectura(unit, 3, first, count, Buffer_Tx_Modbus);
        return Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 2 * count, showErrors, Telefono,
                                      enginePort(), IP);
    }

    SimProcess sim_;
    TempConfigHome config_;
    bool opened_ = false;
};

// The engine decides the framing by TCP port 502, but the simulator cannot
// listen there; so on the Modbus TCP path the connection goes to the
// simulator's port while the engine is handed 502.
TEST_P(EngineOnSim, ReadsRegistersAndDrivesTheIndicator) {
    startAndOpen({"--frozen", "--set", "100=0x1234", "--set", "101=0xABCD"});
    ASSERT_EQ(read(100, 2), MODBUS_OK);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 7), (Bytes{0x01, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}));
    EXPECT_EQ(trayImages, (std::vector<std::string>{A, C, B, A}));
    const auto log = sim_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].function, 3);
    EXPECT_EQ(log[0].address, 100);
    EXPECT_EQ(log[0].count, 2);
    EXPECT_EQ(log[0].outcome, "answered");
}

TEST_P(EngineOnSim, WritesRegistersAsSent) {
    startAndOpen({"--frozen"});
    std::vector<unsigned char> data;
    std::vector<std::uint16_t> values;
    for (int i = 0; i < 33; ++i) {
        values.push_back(static_cast<std::uint16_t>(1000 + i));
        data.push_back(static_cast<unsigned char>(values.back() >> 8));
        data.push_back(static_cast<unsigned char>(values.back()));
    }
    int length = static_cast<int>(data.size());
    Pruv_Comando_16(1, 2100, 33, data.data(), Buffer_Tx_Modbus, &length);
    ASSERT_EQ(length, 73);
    ASSERT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, length, Buffer_Rx_Modbus, 8, 1, Telefono, enginePort(), IP),
              MODBUS_OK);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 6), (Bytes{0x01, 0x10, 0x08, 0x34, 0x00, 0x21}));
    const auto log = sim_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].function, 16);
    EXPECT_EQ(log[0].written, values);
    EXPECT_TRUE(popups.empty());
}

// One fault of the simulator and what each path makes of it: the result and
// how many requests reached the meter (attempts).
// The transaction's detail says what happened beyond the result code.
struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    int result[3];
    int detail[3];
    int requests[3];
    std::vector<std::string> images[3];
};

std::vector<std::string> flashes(int attempts) {
    std::vector<std::string> v{A};
    for (int i = 0; i < attempts; ++i) v.insert(v.end(), {C, D, A});
    v.insert(v.end(), {D, A});
    return v;
}

constexpr int NONE = DETALLE_NINGUNO, SILENT = DETALLE_SIN_RESPUESTA, CRC = DETALLE_ERROR_CRC,
              COUNT = DETALLE_AJENA_CUENTA;

const FaultCase FAULTS[] = {
    {"exception", {"--exception-at", "100:2"}, {-3, -3, -3}, {DETALLE_EXCEPCION, DETALLE_EXCEPCION, DETALLE_EXCEPCION},
     {1, 1, 1}, {{A, C, B, D, A}, {A, C, B, D, A}, {A, C, B, D, A}}},
    {"silent meter", {"--no-reply-first", "100"}, {-1, -4, -4}, {SILENT, SILENT, SILENT}, {3, 1, 1},
     {flashes(3), {A, C, B, D, A}, {A, C, B, D, A}}},
    {"another unit", {"--unit", "2"}, {-1, -4, -4}, {SILENT, SILENT, SILENT}, {3, 1, 1},
     {flashes(3), {A, C, B, D, A}, {A, C, B, D, A}}},
    // The second attempt is a probe read; once it is answered the request goes out.
    {"silent once", {"--no-reply-first", "1"}, {1, -4, -4}, {NONE, SILENT, SILENT}, {3, 1, 1},
     {{A, C, D, A, C, B, C, B, A}, {A, C, B, D, A}, {A, C, B, D, A}}},
    {"bad CRC", {"--bad-crc"}, {-2, 1, -2}, {CRC, NONE, CRC}, {1, 1, 1},
     {{A, C, B, D, A}, {A, C, B, A}, {A, C, B, D, A}}},
    // An intact frame whose byte count is 2 short: told apart from a CRC
    // error and from no reply.
    {"byte count 2 short", {"--wrong-byte-count"}, {-2, -4, -2}, {COUNT, COUNT, COUNT}, {1, 1, 1}, {}},
    {"split, second part soon", {"--split", "40"}, {1, 1, 1}, {NONE, NONE, NONE}, {1, 1, 1}, {}},
    // The serial rest waits 0.3 s here; the TCP wait 1 s.
    {"split, second part late", {"--split", "600"}, {-2, 1, 1}, {DETALLE_RESPUESTA_CORTADA, NONE, NONE}, {1, 1, 1},
     {}},
    {"late reply within the wait", {"--delay", "150"}, {1, 1, 1}, {NONE, NONE, NONE}, {1, 1, 1}, {}},
    {"wrong transaction id", {"--wrong-tid"}, {1, -4, 1}, {NONE, DETALLE_AJENA_TRANSACCION, NONE}, {1, 1, 1}, {}},
};

TEST_P(EngineOnSim, FaultsOfTheMeter) {
    const int p = GetParam();
    for (const FaultCase& c : FAULTS) {
        SCOPED_TRACE(c.name);
        sim_.stop();
        if (opened_) Pruv_Cerrar_Puerto(Puerto);
        opened_ = false;
        std::vector<std::string> args{"--frozen"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        startAndOpen(args);
        sim_.clearLog();
        EXPECT_EQ(read(100, 2), c.result[p]);
        EXPECT_EQ(Pruv_DetalleTransaccion(), c.detail[p]) << Pruv_TextoDetalle(Pruv_DetalleTransaccion());
        EXPECT_TRUE(sim_.waitForRequests(static_cast<std::size_t>(c.requests[p]), 1000));
        EXPECT_EQ(sim_.requests().size(), static_cast<std::size_t>(c.requests[p]));
        if (!c.images[p].empty()) {
            EXPECT_EQ(trayImages, c.images[p]);
        }
        EXPECT_TRUE(popups.empty()) << "reads are silent";
    }
}

TEST_P(EngineOnSim, NextTransactionAfterAFailureStartsAfresh) {
    // The first request is lost; the second transaction must not be confused
    // by the first one's leftovers and gets its own answer.
    startAndOpen({"--frozen", "--set", "100=7", "--no-reply-first", GetParam() == SERIE ? "3" : "1"});
    EXPECT_LT(read(100, 2), 0);
    ASSERT_EQ(read(100, 2), MODBUS_OK);
    EXPECT_EQ(Buffer_Rx_Modbus[4], 7);
}

// A reply held back past the wait comes while the next transaction, for
// another block of the same size, is under way: with the same unit, function
// and byte count only its timing tells it apart. That transaction returns its
// own block (or fails), never the late one; and so do the ones after it.
TEST_P(EngineOnSim, LateReplyIsNeverTakenForTheNextAnswer) {
    TiemposModbus t = FastTiming();
    t.intentosSerie = 1;
    t.pasosModbusTCP = t.pasosRtuTCP = 30;  // 0.3 s, as the serial reply wait
    Pruv_Modbus_FijarTiempos(&t);
    startAndOpen({"--frozen", "--set", "100=0x1111", "--set", "101=0x2222", "--set", "200=0x3333", "--set",
                  "201=0x4444", "--delay", "500", "--faults-until", "1"});
    EXPECT_LT(read(100, 2), 0);
    EXPECT_EQ(Pruv_DetalleTransaccion(), DETALLE_SIN_RESPUESTA);
    ASSERT_EQ(read(200, 2), MODBUS_OK);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 7), (Bytes{0x01, 0x03, 0x04, 0x33, 0x33, 0x44, 0x44}));
    ASSERT_EQ(read(100, 2), MODBUS_OK);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 7), (Bytes{0x01, 0x03, 0x04, 0x11, 0x11, 0x22, 0x22}));
    EXPECT_EQ(sim_.requests().size(), 4u) << "the three reads and one probe";
}

std::vector<int> observedResults;
void recordResult(int r) { observedResults.push_back(r); }

// A reply far later than any wait, quiet wait included, comes while the next
// read of the same size is under way: on RTU over TCP behind a converter that
// hands it to whichever client is connected (the connection was opened anew
// meanwhile), on the serial line, and on Modbus TCP stamped with the next
// transaction identifier (as a gateway does that hands a late serial reply to
// the request it waits on). The next read returns its own block: the late
// reply is dropped as foreign while a probe proves the line in step.
struct LateCase {
    const char* name;
    int count;                      // registers of both reads
    std::vector<std::string> args;  // besides the first reply 1 s late
};

const LateCase LATE_CASES[] = {
    {"late reply of a read of the same size", 2, {}},
    // 1 register: the size a first probe would have, were it not owed.
    {"late reply of a read of a probe's size", 1, {}},
    {"late reply carrying the next transaction id", 2, {"--wrong-tid"}},
};

TEST_P(EngineOnSim, LateReplyOfAnotherRequestNeverBecomesAReading) {
    using Clock = std::chrono::steady_clock;
    TiemposModbus t = FastTiming();
    t.intentosSerie = 1;
    t.pasosModbusTCP = t.pasosRtuTCP = 30;  // 0.3 s, as the serial reply wait
    t.silencioSerie = 0.05;                 // the late reply comes after every quiet wait
    t.silencioSerieMaximo = 0.1;
    for (const LateCase& c : LATE_CASES) {
        SCOPED_TRACE(c.name);
        sim_.stop();
        if (opened_) Pruv_Cerrar_Puerto(Puerto);
        opened_ = false;
        std::vector<std::string> args{"--frozen", "--set", "100=0x1111", "--set", "101=0x2222", "--set", "200=0x3333",
                                      "--set", "201=0x4444", "--delay", "1000", "--faults-until", "1"};
        if (GetParam() == RTU_TCP) args.push_back("--converter");
        args.insert(args.end(), c.args.begin(), c.args.end());
        startAndOpen(args);
        Pruv_Modbus_FijarTiempos(&t);
        const Clock::time_point start = Clock::now();
        EXPECT_LT(read(100, c.count), 0);
        EXPECT_EQ(Pruv_DetalleTransaccion(), DETALLE_SIN_RESPUESTA);
        // The late reply comes about 1 s after the first request: 0.15 s into
        // the next read's wait.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(850));
        observedResults.clear();
        Pruv_FijarObservadorResultados(recordResult);
        const int r = read(200, c.count);
        Pruv_FijarObservadorResultados(nullptr);
        ASSERT_EQ(r, MODBUS_OK) << Pruv_TextoDetalle(Pruv_DetalleTransaccion());
        const Bytes own = c.count == 2 ? Bytes{0x01, 0x03, 0x04, 0x33, 0x33, 0x44, 0x44} : Bytes{0x01, 0x03, 0x02, 0x33, 0x33};
        EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + own.size()), own);
        // What the traffic monitor shows: the probe, the late reply dropped,
        // the probe answered, the request's own reply.
        EXPECT_EQ(observedResults,
                  (std::vector<int>{RESULTADO_SONDA, RESULTADO_AJENA, RESULTADO_EN_PASO, RESULTADO_RESPUESTA}));
        // In step again: the next read goes out alone.
        sim_.clearLog();
        ASSERT_EQ(read(100, c.count), MODBUS_OK);
        EXPECT_EQ(Buffer_Rx_Modbus[3], 0x11);
        EXPECT_TRUE(sim_.waitForRequests(1, 1000));
        EXPECT_EQ(sim_.requests().size(), 1u);
    }
}

// TCP only: the stale reply, the server's close, the server address.
class EngineOnSimTcp : public EngineOnSim {};

TEST_P(EngineOnSimTcp, StaleReplyIsNeverTakenForTheAnswer) {
    // Every reply comes 300 ms late. The first transaction gives up after
    // 100 ms; its reply then lands inside the second one's wait (for 3
    // registers this time) and must be passed over.
    TiemposModbus t = FastTiming();
    t.pasosModbusTCP = t.pasosRtuTCP = 10;
    Pruv_Modbus_FijarTiempos(&t);
    startAndOpen({"--frozen", "--set", "100=0x0102", "--set", "102=0x0304", "--delay", "300"});
    EXPECT_EQ(read(100, 2), MODBUS_TCP_TIEMPO);
    t.pasosModbusTCP = t.pasosRtuTCP = 100;
    Pruv_Modbus_FijarTiempos(&t);
    ASSERT_EQ(read(100, 3), MODBUS_OK);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 5), (Bytes{0x01, 0x03, 0x06, 0x01, 0x02}));
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus + 7, Buffer_Rx_Modbus + 9), (Bytes{0x03, 0x04}));
    EXPECT_EQ(sim_.requests().size(), 3u) << "both reads and one probe";
}

TEST_P(EngineOnSimTcp, ServerClosingTheConnection) {
    startAndOpen({"--frozen", "--close-after", "1"});
    ASSERT_EQ(read(100, 2), MODBUS_OK);
    int nested = 0;
    onPopup = [&] {
        // The message box of the close runs inside the engine's wait: a
        // transaction asked for meanwhile is refused, not interleaved.
        nested = read(100, 2);
    };
    trayImages.clear();
    EXPECT_EQ(read(100, 2), MODBUS_TCP_CERRADO);
    EXPECT_EQ(nested, MODBUS_OCUPADO);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "TCP Client");
    EXPECT_EQ(popups[0].message, "Server has closed connection!");
    EXPECT_EQ(TCP_Rx_Status, 2);
    EXPECT_EQ(trayImages, (std::vector<std::string>{A, C, B, D, A}));
    // The link stays as it is; what follows fails at once until reconnected.
    onPopup = nullptr;
    EXPECT_EQ(read(100, 2), MODBUS_SIN_RESPUESTA);
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(Pruv_Cerrar_Puerto(Puerto), 0);
    ASSERT_GE(Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(TCP_Puerto), IP), 0);
    EXPECT_EQ(read(100, 2), MODBUS_OK);
}

TEST_P(EngineOnSimTcp, EmptyServerAddressSendsNothing) {
    startAndOpen({"--frozen"});
    IP[0] = '\0';
    EXPECT_EQ(read(100, 2, 1), MODBUS_EXCEPCION);
    EXPECT_EQ(trayImages, (std::vector<std::string>{A}));
    EXPECT_TRUE(popups.empty());
    EXPECT_FALSE(sim_.waitForRequests(1, 200));
}

std::string pathName(const ::testing::TestParamInfo<Path>& param) { return PATH_NAMES[param.param]; }
INSTANTIATE_TEST_SUITE_P(Paths, EngineOnSim, ::testing::Values(SERIE, MODBUS_TCP, RTU_TCP), pathName);
INSTANTIATE_TEST_SUITE_P(Paths, EngineOnSimTcp, ::testing::Values(MODBUS_TCP, RTU_TCP), pathName);

}  // namespace
