#include "link_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "lang/text_table.h"
#include "link/frames.h"
#include "platform/ui.h"

// These globals carry over from one test to the next until ClearRecords empties them.
std::vector<std::string> trayImages;
std::vector<PopupRecord> popups;
std::function<void()> onPopup;

namespace {

// Static storage, because etiqueta goes on pointing here after the installing function has
// returned.
char* testTable[ETIQUETAS_MINIMO];

void recordTray(int, const char* file) { trayImages.emplace_back(file ? file : ""); }

int recordPopup(int kind, const char* title, const char* message) {
    // Recorded before onPopup runs, so that function already finds its own pop-up in the list. It
    // must not call ClearRecords, which would destroy it while it is running.
    popups.push_back({kind, title ? title : "", message ? message : ""});
    if (onPopup) onPopup();
    return 1;
}

}  // namespace

void InstallTestTextTable() {
    static char error[] = "Error";
    static char comPort[] = "COM port error";
    static char portWrite[] = "Port write error";
    static char noAnswer[] = "No answer";
    static char crc[] = "CRC error";
    static char undefined[] = "NO DEF";
    // Fill every entry first, so that looking up a text not set below gives a readable marker and
    // not a null pointer.
    for (auto& e : testTable) e = undefined;
    testTable[TXT_ERROR] = error;
    testTable[TXT_ERROR_PUERTO_COM] = comPort;
    testTable[TXT_ERROR_ESCRITURA_PUERTO] = portWrite;
    testTable[TXT_NO_RESPONDE] = noAnswer;
    testTable[TXT_ERROR_CRC] = crc;
    etiqueta = testTable;
}

void InstallRecorders() {
    UI_SetTrayObserver(recordTray);
    UI_SetPopupHook(recordPopup);
    ClearRecords();
}

void ClearRecords() {
    trayImages.clear();
    popups.clear();
    // The callback goes too, so a test has to set onPopup after InstallRecorders, not before.
    onPopup = nullptr;
}

TiemposModbus FastTiming() {
    // Starts from the normal timings, so a field not set below keeps its usual value.
    TiemposModbus t = TIEMPOS_MODBUS;
    t.pausa = 0.005;
    t.pausaTrasEscrituraTCP = 0.005;
    t.serieEscrituraInicial = 1.0;
    t.serieRespuesta = 0.3;
    t.serieEscrituraReintento = 0.3;
    t.pasosModbusTCP = 100;
    t.pasosRtuTCP = 100;
    t.silencioSerie = 0.3;
    t.silencioSerieMaximo = 1.0;
    return t;
}

TempConfigHome::TempConfigHome() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array;
    // path_ then keeps a copy.
    char pattern[] = "/tmp/kavro-link-XXXXXX";
    const char* dir = mkdtemp(pattern);
    path_ = dir ? dir : "";
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
}

TempConfigHome::~TempConfigHome() {
    std::error_code ec;
    // The error_code form does not throw when removal fails, which matters in a destructor. An
    // empty path means no directory was created.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

Bytes RtuFrame(Bytes pdu) {
    const auto crc = Pruv_CRC16(pdu.data(), pdu.size());
    // The CRC goes out low byte first: 0x1234 is sent as 0x34, 0x12.
    pdu.push_back(static_cast<unsigned char>(crc & 0xFF));
    pdu.push_back(static_cast<unsigned char>(crc >> 8));
    return pdu;
}

Bytes MbapFrame(unsigned transaction, Bytes pdu, unsigned protocol) {
    // The length field counts everything after the first 6 bytes, so pdu must begin with the unit
    // number. A pdu of 5 bytes gives the length bytes 0, 5 and a frame of 11.
    Bytes f(6 + pdu.size());
    f[0] = static_cast<unsigned char>(transaction >> 8);
    f[1] = static_cast<unsigned char>(transaction);
    f[2] = static_cast<unsigned char>(protocol >> 8);
    f[3] = static_cast<unsigned char>(protocol);
    f[4] = static_cast<unsigned char>(pdu.size() >> 8);
    f[5] = static_cast<unsigned char>(pdu.size());
    std::copy(pdu.begin(), pdu.end(), f.begin() + 6);
    return f;
}

ScriptedPeer::ScriptedPeer(bool mbap, Responder respond) : mbap_(mbap), respond_(std::move(respond)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port is left at 0, so the system picks a free one. getsockname reads it back before the
    // thread starts, and port_ does not change after that.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // The thread notices the flag at its next 20 ms poll, or after a chunk delay already under
    // way. The listening socket is closed only after the join, so run() never uses a closed one.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::vector<Bytes> ScriptedPeer::requests() const {
    // Returns a copy made under the lock, since the peer's thread may be adding a request at the
    // same moment.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

namespace {

// Reads exactly n bytes, giving up when the peer closes or the test stops.
bool readExactly(int fd, unsigned char* p, std::size_t n, const std::atomic<bool>& stop) {
    std::size_t got = 0;
    while (got < n) {
        if (stop) return false;
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, 20) <= 0) continue;
        // One recv may bring only part of the bytes, hence the loop; 0 or less means the client
        // closed or the read failed.
        const ssize_t r = ::recv(fd, p + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

void ScriptedPeer::run() {
    // Counts requests over all connections and does not restart at a reconnect, so a responder can
    // script what happens after one. Connections are served one at a time.
    int index = 0;
    while (!stop_) {
        pollfd pf{listenFd_, POLLIN, 0};
        if (::poll(&pf, 1, 20) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        bool open = true;
        while (open && !stop_) {
            Bytes request;
            if (mbap_) {
                request.resize(6);
                if (!readExactly(fd, request.data(), 6, stop_)) break;
                // For example, length bytes 0 and 6 mean 6 more bytes, 12 in all.
                const std::size_t len = static_cast<std::size_t>((request[4] << 8) | request[5]);
                request.resize(6 + len);
                if (!readExactly(fd, request.data() + 6, len, stop_)) break;
            } else {
                request.resize(7);
                if (!readExactly(fd, request.data(), 7, stop_)) break;
                // Function 16 carries a byte count in byte 6; function 3 ends 1 byte later.
                const std::size_t rest = request[1] == 16 ? request[6] + 2u : 1u;
                // Writing one register has 2 in byte 6, so 2 data bytes and 2 of CRC follow and
                // the request is 11 bytes long. A read is 7 + 1 = 8.
                request.resize(7 + rest);
                if (!readExactly(fd, request.data() + 7, rest, stop_)) break;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Logged before any reply goes out, so a client that has its answer will find its
                // request in the list.
                requests_.push_back(request);
            }
            for (const Chunk& c : respond_(request, index)) {
                if (c.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
                // Chunks listed after a closing one are dropped; the outer loop then waits for the
                // next connection.
                if (c.close) {
                    open = false;
                    break;
                }
                ::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
            }
            ++index;
        }
        ::close(fd);
    }
}
