// Shared pieces of the link tests: a small text table, recorders for tray
// images and message boxes, fast timing, and a scripted TCP peer on loopback
// that answers each request with the bytes a test asks for.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/timing.h"

using Bytes = std::vector<unsigned char>;

// Entries 21-25 of a small test text table; installed into etiqueta.
void InstallTestTextTable();

// Every tray image set since the last ClearRecords(), by file name.
extern std::vector<std::string> trayImages;
struct PopupRecord {
    int kind;
    std::string title, message;
};
extern std::vector<PopupRecord> popups;
// A function run from inside MessagePopup (after recording), e.g. to try a
// nested transaction.
extern std::function<void()> onPopup;
void InstallRecorders();
void ClearRecords();

// Timing for tests: pauses of 5 ms, serial reply time-out 0.3 s, TCP wait
// 100 steps of 10 ms, quiet serial line of 0.3 s after a time-out.
TiemposModbus FastTiming();

// A temporary XDG_CONFIG_HOME for the settings store, removed afterwards.
class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A TCP peer on 127.0.0.1 that reads whole requests (Modbus TCP or RTU
// framing) and sends back what `respond` returns: a list of chunks, each sent
// after its delay. Accepts connection after connection until stopped.
class ScriptedPeer {
public:
    struct Chunk {
        Bytes bytes;
        int delayMs = 0;
        bool close = false;  // close the connection instead of sending
    };
    using Responder = std::function<std::vector<Chunk>(const Bytes& request, int index)>;

    ScriptedPeer(bool mbap, Responder respond);
    ~ScriptedPeer();
    int port() const { return port_; }
    std::vector<Bytes> requests() const;
    int connections() const { return connections_; }

private:
    void run();
    bool mbap_;
    Responder respond_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::thread thread_;
};

// Frame helpers.
Bytes RtuFrame(Bytes pdu);  // appends the CRC
Bytes MbapFrame(unsigned transaction, Bytes pdu, unsigned protocol = 0);
