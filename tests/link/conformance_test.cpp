// The engine against an independent Modbus stack (libmodbus): a Modbus TCP
// server on loopback and an RTU server on the far end of a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link_test_support.h"
#include "platform/registry.h"

// After our headers: libmodbus defines function-code macros of the same names.
#include <modbus.h>

namespace {

constexpr int REGISTERS = 300;

// A libmodbus server answering every request until stopped. For TCP it
// listens on a free loopback port; for RTU it serves the master side of a
// pseudo-terminal whose slave the engine opens.
class LibmodbusServer {
public:
    explicit LibmodbusServer(bool tcp) : tcp_(tcp) {
        map_ = modbus_mapping_new(0, 0, REGISTERS, 0);
        for (int i = 0; i < REGISTERS; ++i) map_->tab_registers[i] = static_cast<uint16_t>(0x1000 + i);
        if (tcp) {
            ctx_ = modbus_new_tcp("127.0.0.1", 0);
            listenFd_ = modbus_tcp_listen(ctx_, 1);
            sockaddr_in a{};
            socklen_t len = sizeof a;
            getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
        } else {
            int slave = -1;
            char name[128] = {};
            openpty(&master_, &slave, name, nullptr, nullptr);
            termios raw{};
            tcgetattr(slave, &raw);
            cfmakeraw(&raw);
            tcsetattr(slave, TCSANOW, &raw);
            close(slave);  // the engine opens it by name
            ptyPath_ = name;
            ctx_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
            modbus_set_socket(ctx_, master_);
        }
        modbus_set_slave(ctx_, 1);
        modbus_set_indication_timeout(ctx_, 0, 50000);
        thread_ = std::thread([this] { serve(); });
    }
    ~LibmodbusServer() {
        stop_ = true;
        thread_.join();
        if (listenFd_ >= 0) close(listenFd_);
        if (master_ >= 0) close(master_);
        modbus_close(ctx_);
        modbus_free(ctx_);
        modbus_mapping_free(map_);
    }
    int port() const { return port_; }
    const std::string& ptyPath() const { return ptyPath_; }
    modbus_mapping_t* map() { return map_; }

private:
    void serve() {
        if (tcp_) {
            // Accept with the same short polls, so that stop() is seen.
            while (!stop_) {
                fd_set set;
                FD_ZERO(&set);
                FD_SET(listenFd_, &set);
                timeval tv{0, 50000};
                if (select(listenFd_ + 1, &set, nullptr, nullptr, &tv) > 0) {
                    modbus_tcp_accept(ctx_, &listenFd_);
                    break;
                }
            }
        }
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!stop_) {
            const int n = modbus_receive(ctx_, query);
            if (n > 0) modbus_reply(ctx_, query, n, map_);
        }
    }
    bool tcp_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    int listenFd_ = -1;
    int master_ = -1;
    int port_ = 0;
    std::string ptyPath_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Conformance : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        InstallTestTextTable();
        InstallRecorders();
        const TiemposModbus fast = FastTiming();
        Pruv_Modbus_FijarTiempos(&fast);
    }
    void TearDown() override {
        Pruv_Cerrar_Puerto(Puerto);
        Pruv_Modbus_FijarTiempos(nullptr);
    }
    void open(LibmodbusServer& server) {
        if (GetParam()) {
            Puerto = PUERTO_TCP;
            std::snprintf(IP, sizeof IP, "127.0.0.1");
            ASSERT_GE(Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(server.port()), IP), 0);
            tcpPort_ = TCP_PUERTO_MODBUS;
        } else {
            ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM3", server.ptyPath().c_str()), 0);
            Puerto = 3;
            IP[0] = '\0';
            ASSERT_GE(Pruv_Abrir_Puerto(3, 9600, 8, 0, 1, 0, IP), 0);
            tcpPort_ = 0;
        }
    }
    TempConfigHome config_;
    int tcpPort_ = 0;
};

TEST_P(Conformance, ReadsAndWritesAnIndependentServer) {
    LibmodbusServer server(GetParam());
    open(server);
    // The largest read of the program, then a few more to see the link settle.
    for (int first : {0, 68, 200}) {
        Pruv_Comando_Lectura(1, 3, first, 68, Buffer_Tx_Modbus);
        ASSERT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 136, 0, "", tcpPort_, IP),
                  MODBUS_OK);
        ASSERT_EQ(Buffer_Rx_Modbus[2], 136);
        for (int i = 0; i < 68; ++i) {
            const int value = (Buffer_Rx_Modbus[3 + 2 * i] << 8) | Buffer_Rx_Modbus[4 + 2 * i];
            ASSERT_EQ(value, 0x1000 + first + i) << "register " << first + i;
        }
    }
    unsigned char data[66];
    for (int i = 0; i < 33; ++i) {
        data[2 * i] = static_cast<unsigned char>(0xA0 + i);
        data[2 * i + 1] = static_cast<unsigned char>(i);
    }
    int length = 66;
    Pruv_Comando_16(1, 250, 33, data, Buffer_Tx_Modbus, &length);
    ASSERT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, length, Buffer_Rx_Modbus, 8, 1, "", tcpPort_, IP),
              MODBUS_OK);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(server.map()->tab_registers[250 + i], (0xA0 + i) << 8 | i);

    // A register beyond the server's table: its exception reply, in the
    // server's own words (illegal data address, 02).
    Pruv_Comando_Lectura(1, 3, REGISTERS - 1, 2, Buffer_Tx_Modbus);
    EXPECT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, "", tcpPort_, IP),
              MODBUS_EXCEPCION);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 3), (Bytes{0x01, 0x83, 0x02}));
}

std::string linkName(const ::testing::TestParamInfo<bool>& param) { return param.param ? "ModbusTcp" : "RtuOnPty"; }
INSTANTIATE_TEST_SUITE_P(Links, Conformance, ::testing::Values(true, false), linkName);

}  // namespace
