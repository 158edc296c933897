/*
 * Serves Modbus TCP requests on a loopback port from one background thread and records when each
 * arrived. The constructor is ready to accept connections before it starts the thread, so a client
 * can connect as soon as construction ends. From then on the thread alone uses the client list and
 * the libmodbus context until the destructor has joined it; the arrival list is shared under a
 * mutex.
 */
#include "bench/loopback_server.h"

#include <algorithm>

#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <modbus.h>

LoopbackServer::LoopbackServer() {
    map_ = modbus_mapping_new(0, 0, 1000, 0);
    ctx_ = modbus_new_tcp("127.0.0.1", 0);
    listenFd_ = modbus_tcp_listen(ctx_, 4);
    // Port 0 lets the system pick a free port, so the number must be read back from the socket.
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    thread_.join();
    for (int fd : clients_) close(fd);
    close(listenFd_);
    modbus_free(ctx_);
    modbus_mapping_free(map_);
}

std::vector<std::chrono::steady_clock::time_point> LoopbackServer::takeArrivals() {
    std::lock_guard<std::mutex> lock(arrivalsLock_);
    std::vector<std::chrono::steady_clock::time_point> out;
    out.swap(arrivals_);
    return out;
}

void LoopbackServer::run() {
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listenFd_, &set);
        int top = listenFd_;
        for (int fd : clients_) {
            FD_SET(fd, &set);
            top = std::max(top, fd);
        }
        // Bounds the wait to 50 ms, so an idle thread still notices the stop flag.
        timeval tv{0, 50000};
        if (select(top + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
        // Taken before receiving, so parsing and replying don't count; requests found by the same
        // select share this time.
        const auto now = std::chrono::steady_clock::now();
        if (FD_ISSET(listenFd_, &set)) {
            const int fd = accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) clients_.push_back(fd);
        }
        for (std::size_t i = 0; i < clients_.size();) {
            const int fd = clients_[i];
            if (!FD_ISSET(fd, &set)) {
                ++i;
                continue;
            }
            modbus_set_socket(ctx_, fd);
            const int n = modbus_receive(ctx_, query);
            if (n > 0) {
                {
                    std::lock_guard<std::mutex> lock(arrivalsLock_);
                    arrivals_.push_back(now);
                }
                modbus_reply(ctx_, query, n, map_);
                ++i;
            } else if (n == -1) {
                // The index stays put, since erasing moves the next client into this slot.
                close(fd);
                clients_.erase(clients_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
}
