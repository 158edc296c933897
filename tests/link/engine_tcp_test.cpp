// The engine's TCP paths byte for byte, against a scripted peer: framing,
// transaction identifiers, replies that do not answer the request, replies in
// pieces, and what a misbehaving peer cannot make the engine do.
#include <gtest/gtest.h>

#include <cstring>

#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/transaction_detail.h"
#include "link_test_support.h"
#include "platform/tcp.h"

namespace {

using Chunk = ScriptedPeer::Chunk;

// Each test talks over a real loopback connection to a peer that answers from a lambda, then
// checks the result code, the transaction detail and the bytes left in Buffer_Rx_Modbus. open()
// takes the peer's port, so the peer must exist first, and read() then builds a request and sends
// it on that link. The port given to read() only selects the framing, so it has to agree with the
// framing the peer was built for. The link, address and buffers are globals, which is why a port
// is closed before the next peer is opened.
class EngineTcp : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestTextTable();
        InstallRecorders();
        TiemposModbus t = FastTiming();
        // Cases that expect MODBUS_TCP_TIEMPO run this wait out in full, so it is kept short; it
        // must still outlast the delayed chunks of the scripted replies.
        t.pasosModbusTCP = t.pasosRtuTCP = 30;  // 0.3 s
        Pruv_Modbus_FijarTiempos(&t);
    }
    void TearDown() override {
        // Also reached by tests that closed the port themselves or never opened it.
        Pruv_Cerrar_Puerto(PUERTO_TCP);
        Pruv_Modbus_FijarTiempos(nullptr);
        ClearRecords();
    }
    void open(const ScriptedPeer& peer) {
        std::snprintf(IP, sizeof IP, "127.0.0.1");
        // ASSERT needs a function returning void, and a failure leaves only this helper, not the
        // calling test.
        ASSERT_EQ(Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(peer.port()), IP), 0);
    }
    // Reads 1 register at 0x0010 of unit 1; tcpPort 502 selects Modbus TCP.
    int read(int tcpPort, int count = 1, int showErrors = 0) {
        Pruv_Comando_Lectura(1, 3, 0x10, count, Buffer_Tx_Modbus);
        // The fill shows afterwards which bytes the engine wrote: whatever still reads 0xEE was
        // left alone.
        std::memset(Buffer_Rx_Modbus, 0xEE, TAM_BUFFER_MODBUS);
        // 6 is the request length without CRC; 2 * count is the number of data bytes expected, 2
        // for one register.
        return Pruv_Transmitir_Modbus(PUERTO_TCP, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 2 * count, showErrors, "",
                                      tcpPort, IP);
    }
    // The identifier is sent high byte first, so 00 01 reads as 1.
    static unsigned tid(const Bytes& request) { return static_cast<unsigned>(request[0] << 8 | request[1]); }
};

TEST_F(EngineTcp, ModbusTcpFrameAndTransactionIdentifiers) {
    ScriptedPeer peer(true, [](const Bytes& rq, int) {
        return std::vector<Chunk>{{MbapFrame(tid(rq), {0x01, 0x03, 0x02, 0x12, 0x34})}};
    });
    open(peer);
    ASSERT_EQ(read(TCP_PUERTO_MODBUS), MODBUS_OK);
    // The reply is handed over without its MBAP header: five bytes, then the untouched fill.
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 6), (Bytes{0x01, 0x03, 0x02, 0x12, 0x34, 0xEE}));
    ASSERT_EQ(read(TCP_PUERTO_MODBUS), MODBUS_OK);
    // Closing and reopening against the same peer shows that the identifier belongs to the
    // connection: the three requests carry 1, 2 and 1.
    Pruv_Cerrar_Puerto(PUERTO_TCP);
    open(peer);
    ASSERT_EQ(read(TCP_PUERTO_MODBUS), MODBUS_OK);
    const auto rq = peer.requests();
    ASSERT_EQ(rq.size(), 3u);
    // Identifier 00 01, protocol 00 00, length 00 06 for the unit and five request bytes, then the
    // request itself with no CRC.
    EXPECT_EQ(rq[0], (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x10, 0x00, 0x01}));
    EXPECT_EQ(tid(rq[1]), 2u);
    EXPECT_EQ(tid(rq[2]), 1u) << "every connection counts from 1 again";
}

TEST_F(EngineTcp, RtuOverTcpSendsTheCrcAndChecksTheReplyCrc) {
    // Captured by reference, so the same peer on the same connection can start to answer badly
    // between two reads.
    bool corrupt = false;
    ScriptedPeer peer(false, [&](const Bytes&, int) {
        Bytes reply = RtuFrame({0x01, 0x03, 0x02, 0x12, 0x34});
        // Turns the data byte 0x34 into 0x35 after the CRC was computed, so only the CRC gives the
        // change away.
        if (corrupt) reply[4] ^= 0x01;
        return std::vector<Chunk>{{reply}};
    });
    open(peer);
    // Any port but 502 selects RTU framing here; the connection itself goes to the peer's own
    // port.
    ASSERT_EQ(read(5020), MODBUS_OK);
    // Unlike on Modbus TCP, the two CRC bytes stay in the receive buffer.
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 7), RtuFrame({0x01, 0x03, 0x02, 0x12, 0x34}));
    EXPECT_EQ(peer.requests()[0], RtuFrame({0x01, 0x03, 0x00, 0x10, 0x00, 0x01}));
    corrupt = true;
    EXPECT_EQ(read(5020), MODBUS_ERROR_CRC);
}

// What the peer sends before (or instead of) the real answer, and the result.
struct PeerCase {
    const char* name;
    bool mbap;
    // Gets the request because a Modbus TCP reply has to repeat its identifier.
    std::function<std::vector<Chunk>(const Bytes& rq)> respond;
    int result;
    int detail;  // what the transaction's detail names
};

// The one reply that fits the request; its data 12 34 is what the test looks for after MODBUS_OK.
Bytes answer(bool mbap, const Bytes& rq) {
    const Bytes pdu{0x01, 0x03, 0x02, 0x12, 0x34};
    return mbap ? MbapFrame(static_cast<unsigned>(rq[0] << 8 | rq[1]), pdu) : RtuFrame(pdu);
}

// Builds replies that are well formed but wrong in one chosen respect. tidShift and protocol act
// on the MBAP header only and are ignored for RTU.
Bytes frameFor(bool mbap, const Bytes& rq, Bytes pdu, int tidShift = 0, unsigned protocol = 0) {
    return mbap ? MbapFrame(static_cast<unsigned>((rq[0] << 8 | rq[1]) + tidShift), std::move(pdu), protocol)
                : RtuFrame(std::move(pdu));
}

std::vector<Chunk> byteByByte(const Bytes& b) {
    std::vector<Chunk> v;
    // One chunk per byte, each with its own delay, so the engine has to join the pieces before it
    // can judge the frame.
    for (unsigned char c : b) v.push_back({{c}, 5});
    return v;
}

// A foreign frame followed by the real answer ends in MODBUS_OK with no detail. With nothing valid
// after it the wait runs out, and the detail keeps the reason the frame was dropped.
const PeerCase PEER_CASES[] = {
    {"another unit first", true, [](const Bytes& rq) {
         return std::vector<Chunk>{{frameFor(true, rq, {0x02, 0x03, 0x02, 0x00, 0x00})}, {answer(true, rq), 20}}; },
     MODBUS_OK, DETALLE_NINGUNO},
    {"another unit first", false, [](const Bytes& rq) {
         return std::vector<Chunk>{{frameFor(false, rq, {0x02, 0x03, 0x02, 0x00, 0x00})}, {answer(false, rq), 20}}; },
     MODBUS_OK, DETALLE_NINGUNO},
    {"another function first", false, [](const Bytes& rq) {
         return std::vector<Chunk>{{frameFor(false, rq, {0x01, 0x10, 0x00, 0x10, 0x00, 0x01})}, {answer(false, rq), 20}}; },
     MODBUS_OK, DETALLE_NINGUNO},
    {"wrong byte count only", true, [](const Bytes& rq) {
         // The frame is consistent in itself, but it carries 4 data bytes where one register needs
         // 2.
         return std::vector<Chunk>{{frameFor(true, rq, {0x01, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00})}}; },
     MODBUS_TCP_TIEMPO, DETALLE_AJENA_CUENTA},
    {"earlier transaction first", true, [](const Bytes& rq) {
         // The first request of a connection has identifier 1, so a shift of -1 gives 0. The data
         // 99 99 would show up if this reply were taken.
         return std::vector<Chunk>{{frameFor(true, rq, {0x01, 0x03, 0x02, 0x99, 0x99}, -1)}, {answer(true, rq), 20}}; },
     MODBUS_OK, DETALLE_NINGUNO},
    {"other protocol identifier only", true, [](const Bytes& rq) {
         return std::vector<Chunk>{{frameFor(true, rq, {0x01, 0x03, 0x02, 0x12, 0x34}, 0, 1)}}; },
     MODBUS_TCP_TIEMPO, DETALLE_AJENA_PROTOCOLO},
    {"shorter than its header", true, [](const Bytes&) { return std::vector<Chunk>{{{0x00, 0x01, 0x00}}}; },
     MODBUS_TCP_TIEMPO, DETALLE_RESPUESTA_CORTADA},
    {"impossible MBAP length", true, [](const Bytes& rq) {
         // The header announces 65535 bytes and only two follow; this is reported as a wrong
         // count, not as a reply cut short.
         return std::vector<Chunk>{{{rq[0], rq[1], 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x03}}}; },
     MODBUS_TCP_TIEMPO, DETALLE_AJENA_CUENTA},
    {"one byte at a time", true, [](const Bytes& rq) { return byteByByte(answer(true, rq)); }, MODBUS_OK, DETALLE_NINGUNO},
    {"one byte at a time", false, [](const Bytes& rq) { return byteByByte(answer(false, rq)); }, MODBUS_OK, DETALLE_NINGUNO},
    {"two replies in one segment", true, [](const Bytes& rq) {
         // Identifier 1 + 7 = 8 makes the first frame foreign. Both frames arrive joined, so the
         // engine must drop the first without losing the second.
         Bytes b = frameFor(true, rq, {0x01, 0x03, 0x02, 0x99, 0x99}, 7);
         const Bytes a = answer(true, rq);
         b.insert(b.end(), a.begin(), a.end());
         return std::vector<Chunk>{{b}}; },
     MODBUS_OK, DETALLE_NINGUNO},
    {"exception", true, [](const Bytes& rq) { return std::vector<Chunk>{{frameFor(true, rq, {0x01, 0x83, 0x02})}}; },
     MODBUS_EXCEPCION, DETALLE_EXCEPCION},
    {"exception of another function only", false, [](const Bytes& rq) {
         // 0x90 is 0x80 + 16, an exception to a write, whereas a read with function 3 can only be
         // refused with 0x83.
         return std::vector<Chunk>{{frameFor(false, rq, {0x01, 0x90, 0x02})}}; },
     MODBUS_TCP_TIEMPO, DETALLE_AJENA_FUNCION},
    {"closes", false, [](const Bytes&) { return std::vector<Chunk>{{{}, 0, true}}; }, MODBUS_TCP_CERRADO, DETALLE_CERRADA},
    {"a flood of more than the reply buffer", false, [](const Bytes&) {
         return std::vector<Chunk>{{Bytes(2000, 0x01)}}; },
     MODBUS_ERROR_CRC, DETALLE_ERROR_CRC},
    {"a flood of more than the reply buffer", true, [](const Bytes&) {
         return std::vector<Chunk>{{Bytes(2000, 0x01)}}; },
     MODBUS_TCP_TIEMPO, DETALLE_AJENA_CUENTA},
};

TEST_F(EngineTcp, RepliesThatDoNotAnswerAreDroppedWithinTheWait) {
    for (const PeerCase& c : PEER_CASES) {
        SCOPED_TRACE(std::string(c.name) + (c.mbap ? " (Modbus TCP)" : " (RTU over TCP)"));
        ScriptedPeer peer(c.mbap, [&](const Bytes& rq, int) { return c.respond(rq); });
        open(peer);
        EXPECT_EQ(read(c.mbap ? TCP_PUERTO_MODBUS : 5020), c.result);
        EXPECT_EQ(Pruv_DetalleTransaccion(), c.detail) << Pruv_TextoDetalle(Pruv_DetalleTransaccion());
        if (c.result == MODBUS_OK) {
            // Offset 3 skips unit, function and byte count.
            EXPECT_EQ(Bytes(Buffer_Rx_Modbus + 3, Buffer_Rx_Modbus + 5), (Bytes{0x12, 0x34}));
        }
        // Nothing is written past the longest frame and its two CRC bytes.
        for (int i = 262; i < TAM_BUFFER_MODBUS; ++i) ASSERT_EQ(Buffer_Rx_Modbus[i], 0xEE) << i;
        // Closed while the peer still lives, since the peer ends with this pass and the next one
        // opens a new link.
        Pruv_Cerrar_Puerto(PUERTO_TCP);
    }
}

TEST_F(EngineTcp, ConnectFailsCleanly) {
    unsigned short closedPort = 0;
    {
        ScriptedPeer gone(true, [](const Bytes&, int) { return std::vector<Chunk>{}; });
        // The port is noted before the peer is destroyed, which leaves a number nobody listens on
        // any more.
        closedPort = static_cast<unsigned short>(gone.port());
    }
    unsigned handle = 0;
    // Any code of -100 or below is accepted for a failed connection, while an empty address or
    // port 0 has its own exact code.
    EXPECT_LE(ConnectToTCPServer(&handle, closedPort, "127.0.0.1", nullptr, nullptr, 500), -100);
    EXPECT_EQ(ConnectToTCPServer(&handle, 502, "", nullptr, nullptr, 0), TCP_ERROR_DIRECCION);
    EXPECT_EQ(ConnectToTCPServer(&handle, 0, "127.0.0.1", nullptr, nullptr, 0), TCP_ERROR_DIRECCION);
    EXPECT_EQ(ClientTCPWrite(12345, "x", 1, 0), TCP_ERROR_HANDLE);
    // The engine on a link that never opened: fails at once, nothing sent.
    IP[0] = '\0';
    // A filled address matters here: with an empty one the engine returns MODBUS_EXCEPCION
    // instead, and the missing link would not be what is tested.
    std::snprintf(IP, sizeof IP, "127.0.0.1");
    EXPECT_EQ(read(TCP_PUERTO_MODBUS), MODBUS_SIN_RESPUESTA);
}

}  // namespace
