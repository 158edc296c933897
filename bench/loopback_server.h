// A Modbus TCP server on loopback for the benchmarks: libmodbus in a thread,
// any number of connections, one request at a time, 1000 holding registers.
// It notes when each request arrived (steady clock), so that a benchmark can
// see the gaps between requests as the server sees them.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // Arrival times of the requests since the last call, oldest first.
    std::vector<std::chrono::steady_clock::time_point> takeArrivals();

private:
    void run();
    _modbus* ctx_;
    _modbus_mapping_t* map_;
    int listenFd_;
    int port_ = 0;
    std::vector<int> clients_;
    std::atomic<bool> stop_{false};
    std::mutex arrivalsLock_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
    std::thread thread_;
};
