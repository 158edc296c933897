#include "sim/server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sim/faults.h"
#include "sim/mbap_frame.h"
#include "sim/modbus_pdu.h"
#include "sim/register_model.h"
#include "sim/request_log.h"
#include "sim/rtu_frame.h"
#include "sim/serial_line.h"
#include "sim/sockets.h"
#include "sim/state_file.h"
#include "sim/stop_signal.h"

namespace sim {

namespace {

enum class Link { TCP, RTU_TCP, SERIAL };

const char* LinkName(Link link) {
    switch (link) {
    case Link::TCP: return "tcp";
    case Link::RTU_TCP: return "rtu-tcp";
    case Link::SERIAL: return "serial";
    }
    return "?";
}

// Silence that ends an RTU frame on a TCP stream: what is still buffered then
// is garbage or a torn frame and is discarded.
constexpr double RTU_TCP_FRAME_GAP = 0.05;  // s
constexpr std::size_t READ_CHUNK = 4096;
// Replies a client may leave unread, queued here beyond what the system's
// socket buffer holds: about 250 of the longest replies. A client over it
// sends requests without reading the answers; a TCP client is disconnected, a
// serial line's replies are dropped, so that no client can grow the simulator
// without end.
constexpr std::size_t MAX_QUEUED_BYTES = 64 * 1024;
// Where the replies of the RTU-over-TCP links go with --converter: the one
// serial side of a transparent converter, handed at their time to whichever
// client is connected then (channel numbers start at 1).
constexpr unsigned long CONVERTER_SIDE = 0;
// Pause of the listening sockets when the process has no descriptor left for
// a new connection: the waiting connection keeps them readable, and polling
// them meanwhile would only spin.
constexpr double ACCEPT_BACKOFF = 0.25;  // s

struct Listener {
    int fd;
    Link link;
};

// Until when new connections wait (Now() seconds; 0: not waiting), and whether
// the shortage has been reported.
double g_acceptPausedUntil = 0.0;
bool g_acceptShortageReported = false;

// A client connection or a serial line.
struct Channel {
    unsigned long id;
    int fd;
    Link link;
    double frameGap;                  // RTU: silence that ends a frame
    std::vector<std::uint8_t> rx;
    std::vector<std::uint8_t> tx;     // bytes due now, waiting for the descriptor
    double lastRx = 0.0;
    long requests = 0;
    bool closing = false;             // close once tx is out
    bool lossReported = false;        // serial: dropped replies have been reported
};

// Bytes held back by a fault (delay, split) or a close waiting its turn.
struct Pending {
    unsigned long channel;
    double due;
    std::vector<std::uint8_t> bytes;
    bool closeAfter;
};

const Options* g_options = nullptr;
std::vector<Listener> g_listeners;
std::deque<Channel> g_channels;
std::vector<Pending> g_pending;
std::vector<int> g_heldFds;           // client ends of pseudo-terminals
unsigned long g_nextChannel = 1;
long g_requestNumber = 0;
long g_unitRequests[256] = {};        // requests per unit address, for --silent
std::chrono::steady_clock::time_point g_start;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count(); }

int Listen(const Endpoint& endpoint, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + endpoint.host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    error = "no address for " + endpoint.host;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        fd = SocketListen(*a);
        if (fd >= 0) break;
        error = "cannot listen on " + endpoint.host + ":" + endpoint.port + ": " + SocketErrorText();
    }
    freeaddrinfo(found);
    return fd;
}

Channel* FindChannel(unsigned long id) {
    for (Channel& c : g_channels)
        if (c.id == id) return &c;
    return nullptr;
}

// A channel's descriptor: a serial line's, or a connection's socket.
void CloseDescriptor(const Channel& channel) {
    if (channel.link == Link::SERIAL)
        SerialClose(channel.fd);
    else
        SocketClose(channel.fd);
}

void CloseChannel(Channel& channel) {
    if (channel.fd >= 0) CloseDescriptor(channel);
    channel.fd = -1;
    const unsigned long id = channel.id;
    std::erase_if(g_pending, [id](const Pending& p) { return p.channel == id; });
}

// A serial line's replies that nobody takes are lost, as on a line nobody
// listens to: reported once per line while it lasts.
void LoseQueued(Channel& channel) {
    channel.tx.clear();
    const unsigned long id = channel.id;
    std::erase_if(g_pending, [id](const Pending& p) { return p.channel == id; });
    if (!channel.lossReported)
        std::fprintf(stderr, "kavro-sim: the serial client does not read its replies: replies dropped\n");
    channel.lossReported = true;
}

void Flush(Channel& channel) {
    while (!channel.tx.empty() && channel.fd >= 0) {
        const long n = channel.link == Link::SERIAL ? SerialWrite(channel.fd, channel.tx.data(), channel.tx.size())
                                                    : SocketSend(channel.fd, channel.tx.data(), channel.tx.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full pseudo-terminal: its client has left a whole buffer of
            // replies unread. Held here they would reach a later client ahead
            // of its own replies.
            if (channel.link == Link::SERIAL) LoseQueued(channel);
            return;
        }
        if (n <= 0) {
            if (channel.link == Link::SERIAL) {
                channel.tx.clear();  // a line nobody listens to: the reply is lost
                return;
            }
            CloseChannel(channel);
            return;
        }
        channel.tx.erase(channel.tx.begin(), channel.tx.begin() + n);
        if (channel.link == Link::SERIAL) channel.lossReported = false;
    }
    if (channel.tx.empty() && channel.closing) CloseChannel(channel);
}

// Queues bytes (or a close) for a channel (or CONVERTER_SIDE) behind whatever
// it already has queued: a meter answers in order.
void Schedule(unsigned long target, double due, std::vector<std::uint8_t> bytes, bool closeAfter) {
    for (const Pending& p : g_pending)
        if (p.channel == target) due = std::max(due, p.due);
    g_pending.push_back({target, due, std::move(bytes), closeAfter});
}

// The RTU-over-TCP client connected last, or null.
Channel* ConverterClient() {
    Channel* newest = nullptr;
    for (Channel& c : g_channels)
        if (c.link == Link::RTU_TCP && c.fd >= 0 && (newest == nullptr || c.id > newest->id)) newest = &c;
    return newest;
}

std::size_t QueuedBytes(const Channel& channel) {
    std::size_t bytes = channel.tx.size();
    for (const Pending& p : g_pending)
        if (p.channel == channel.id) bytes += p.bytes.size();
    return bytes;
}

// A client connection whose unread replies have grown past the bound is
// closed. True when it was.
bool DropIfNotReading(Channel& channel) {
    if (channel.fd < 0 || QueuedBytes(channel) <= MAX_QUEUED_BYTES) return false;
    if (channel.link == Link::SERIAL) {
        LoseQueued(channel);
        return false;
    }
    std::fprintf(stderr, "kavro-sim: %s client %lu does not read its replies (over %zu bytes waiting): disconnected\n",
                 LinkName(channel.link), channel.id, MAX_QUEUED_BYTES);
    CloseChannel(channel);
    return true;
}

std::string ExceptionText(int code) {
    char text[32];
    std::snprintf(text, sizeof text, "exception %02X", code & 0xFF);
    return text;
}

// One request frame, whatever its framing: unit address, PDU, and the
// transaction identifier for Modbus TCP.
void HandleRequest(Channel& channel, int unit, const std::uint8_t* pdu, std::size_t pduLength, std::uint16_t transaction) {
    const Options& options = *g_options;
    const double now = Now();
    Request request = DecodeRequest(pdu, pduLength);
    const bool broadcast = unit == 0 && channel.link != Link::TCP;
    if (!ServesUnit(options, unit) && !broadcast) {
        LogRequest(now, LinkName(channel.link), unit, request.function, request.address, request.count, request.written, "no-reply");
        return;
    }
    ++g_requestNumber;
    ++channel.requests;
    const long forUnit = ++g_unitRequests[unit & 0xFF];
    const FaultPlan plan = PlanFaults(options.faults, g_requestNumber, channel.requests, request.address, unit, forUnit);
    if (plan.closeConnection && channel.link != Link::SERIAL) {
        LogRequest(now, LinkName(channel.link), unit, request.function, request.address, request.count, request.written, "closed");
        Schedule(channel.id, now, {}, true);
        return;
    }
    if (plan.noReply) {
        LogRequest(now, LinkName(channel.link), unit, request.function, request.address, request.count, request.written, "no-reply");
        return;
    }
    ModelAdvance(now * options.speed);
    int exception = 0;
    std::vector<std::uint8_t> reply;
    if (plan.exception != 0 && request.malformed == 0) {
        exception = plan.exception;
        reply = ExceptionPdu(request.function, exception);
    } else {
        reply = ExecuteRequest(request, exception);
        if (exception == 0 && request.function == 16 && !options.statePath.empty()) {
            std::string error;
            if (StateSave(options.statePath, error) < 0) std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        }
    }
    if (broadcast) {
        LogRequest(now, LinkName(channel.link), unit, request.function, request.address, request.count, request.written, "no-reply");
        return;
    }
    if (plan.wrongByteCount && exception == 0) CorruptByteCount(reply);
    std::vector<std::uint8_t> frame;
    if (channel.link == Link::TCP) {
        frame = BuildMbapFrame(plan.wrongTransaction ? static_cast<std::uint16_t>(transaction + 1) : transaction, static_cast<std::uint8_t>(unit), reply);
    } else {
        frame = BuildRtuFrame(static_cast<std::uint8_t>(unit), reply, plan.badCrc);
    }
    LogRequest(now, LinkName(channel.link), unit, request.function, request.address, request.count, request.written,
               exception == 0 ? "answered" : ExceptionText(exception));
    const double due = now + plan.delayMs / 1000.0;
    const unsigned long target = channel.link == Link::RTU_TCP && options.converter ? CONVERTER_SIDE : channel.id;
    if (plan.splitMs >= 0 && frame.size() > 1) {
        const auto half = static_cast<std::ptrdiff_t>(frame.size() / 2);
        Schedule(target, due, std::vector<std::uint8_t>(frame.begin(), frame.begin() + half), false);
        Schedule(target, due + plan.splitMs / 1000.0, std::vector<std::uint8_t>(frame.begin() + half, frame.end()), false);
    } else {
        Schedule(target, due, std::move(frame), false);
    }
    DropIfNotReading(channel);
}

void ProcessInput(Channel& channel) {
    std::size_t used = 0;
    while (channel.fd >= 0 && !channel.closing && used < channel.rx.size()) {
        const std::uint8_t* data = channel.rx.data() + used;
        const std::size_t size = channel.rx.size() - used;
        if (channel.link == Link::TCP) {
            const MbapScan scan = ScanMbap(data, size);
            if (scan.kind == MbapScan::NEED_MORE) break;
            if (scan.kind == MbapScan::BAD) {
                // A length that no Modbus frame has: the stream has lost its
                // frame boundaries and cannot find them again.
                CloseChannel(channel);
                return;
            }
            if (scan.protocol == 0) HandleRequest(channel, scan.unit, data + MBAP_HEADER, scan.length - MBAP_HEADER, scan.transaction);
            used += scan.length;
        } else {
            const RtuScan scan = ScanRtuRequest(data, size, g_options->units);
            if (scan.kind == RtuScan::NEED_MORE) break;
            if (scan.kind == RtuScan::FRAME) HandleRequest(channel, data[0], data + 1, scan.length - 3, 0);
            used += scan.length;
        }
    }
    if (channel.fd >= 0) channel.rx.erase(channel.rx.begin(), channel.rx.begin() + static_cast<std::ptrdiff_t>(std::min(used, channel.rx.size())));
}

void ReadChannel(Channel& channel, bool hangUp) {
    std::uint8_t buffer[READ_CHUNK];
    for (;;) {
        const long n = channel.link == Link::SERIAL ? SerialRead(channel.fd, buffer, sizeof buffer)
                                                    : SocketReceive(channel.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A serial line reads 0 bytes when nothing is waiting; only a hang-up
        // or an error (a device unplugged) ends it.
        if (n == 0 && channel.link == Link::SERIAL && !hangUp) break;
        if (n <= 0) {
            if (channel.link == Link::SERIAL) std::fprintf(stderr, "kavro-sim: serial line lost\n");
            CloseChannel(channel);
            return;
        }
        channel.rx.insert(channel.rx.end(), buffer, buffer + n);
        channel.lastRx = Now();
        if (static_cast<std::size_t>(n) < sizeof buffer) break;
    }
    ProcessInput(channel);
}

void Accept(const Listener& listener) {
    for (;;) {
        // Each reply goes out as soon as it is written (no Nagle delay): a
        // split reply really leaves in two segments.
        const int fd = SocketAccept(listener.fd);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor for it: the connection waits in the backlog
                // until one is free. Listen again a little later.
                g_acceptPausedUntil = Now() + ACCEPT_BACKOFF;
                if (!g_acceptShortageReported)
                    std::fprintf(stderr, "kavro-sim: cannot accept a connection (%s); %zu open, new ones wait\n",
                                 std::strerror(errno), g_channels.size());
                g_acceptShortageReported = true;
            }
            return;
        }
        g_acceptShortageReported = false;
        g_channels.push_back({g_nextChannel++, fd, listener.link, RTU_TCP_FRAME_GAP, {}, {}, 0.0, 0, false, false});
    }
}

void RunDuePending() {
    const double now = Now();
    // In due order; a channel's items are already in order among themselves.
    std::stable_sort(g_pending.begin(), g_pending.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    while (!g_pending.empty() && g_pending.front().due <= now) {
        Pending p = std::move(g_pending.front());
        g_pending.erase(g_pending.begin());
        Channel* channel = p.channel == CONVERTER_SIDE ? ConverterClient() : FindChannel(p.channel);
        if (channel == nullptr || channel->fd < 0) continue;  // nobody connected: the bytes are lost
        channel->tx.insert(channel->tx.end(), p.bytes.begin(), p.bytes.end());
        if (p.closeAfter) channel->closing = true;
        Flush(*channel);
        DropIfNotReading(*channel);
    }
}

// Milliseconds until the next timed event, -1 when there is none.
int NextTimeout() {
    const double now = Now();
    double next = -1.0;
    auto consider = [&](double when) {
        if (next < 0 || when < next) next = when;
    };
    for (const Pending& p : g_pending) consider(p.due);
    if (g_acceptPausedUntil > 0.0) consider(g_acceptPausedUntil);
    for (const Channel& c : g_channels)
        if (c.link != Link::TCP && !c.rx.empty()) consider(c.lastRx + c.frameGap);
    if (next < 0) return -1;
    return static_cast<int>(std::ceil(std::max(0.0, next - now) * 1000.0));
}

void DiscardAfterSilence() {
    const double now = Now();
    for (Channel& c : g_channels)
        if (c.link != Link::TCP && !c.rx.empty() && now - c.lastRx >= c.frameGap) c.rx.clear();
}

bool OpenLinks(const Options& options, std::vector<std::string>& lines) {
    std::string error;
    auto fail = [&]() {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return false;
    };
    for (const Endpoint& e : options.tcp) {
        const int fd = Listen(e, error);
        if (fd < 0) return fail();
        g_listeners.push_back({fd, Link::TCP});
        lines.push_back("listening on tcp " + SocketLocalName(fd));
    }
    for (const Endpoint& e : options.rtuOverTcp) {
        const int fd = Listen(e, error);
        if (fd < 0) return fail();
        g_listeners.push_back({fd, Link::RTU_TCP});
        lines.push_back("listening on rtu-tcp " + SocketLocalName(fd));
    }
    for (const std::string& device : options.serial) {
        const int fd = SerialOpen(device, options.baud, options.framing, error);
        if (fd < 0) return fail();
        g_channels.push_back({g_nextChannel++, fd, Link::SERIAL, SerialFrameGap(options.baud), {}, {}, 0.0, 0, false, false});
        lines.push_back("listening on serial " + device);
    }
    if (options.pty) {
        std::string path;
        int held = -1;
        const int fd = PtyOpen(path, held, error);
        if (fd < 0) return fail();
        g_heldFds.push_back(held);
        g_channels.push_back({g_nextChannel++, fd, Link::SERIAL, SerialFrameGap(options.baud), {}, {}, 0.0, 0, false, false});
        lines.push_back("listening on pty " + path);
    }
    return true;
}

void CloseAll() {
    for (Channel& c : g_channels)
        if (c.fd >= 0) CloseDescriptor(c);
    for (const Listener& l : g_listeners) SocketClose(l.fd);
    for (int fd : g_heldFds) close(fd);
    g_channels.clear();
    g_listeners.clear();
    g_heldFds.clear();
    g_pending.clear();
}

}  // namespace

int ServerRun(const Options& options) {
    g_options = &options;
    g_start = std::chrono::steady_clock::now();
    std::string error;
    if (!SocketsStart()) {
        std::fprintf(stderr, "kavro-sim: the system's sockets are not available\n");
        return 1;
    }
    const int stopFd = StopSignalOpen(error);
    if (stopFd < 0) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 1;
    }

    std::vector<std::string> lines;
    if (!OpenLinks(options, lines)) {
        CloseAll();
        StopSignalClose();
        return 1;
    }
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    bool stop = false;
    std::vector<Watch> fds;
    while (!stop) {
        fds.clear();
        fds.push_back({stopFd, POLLIN, 0});
        if (g_acceptPausedUntil > 0.0 && Now() >= g_acceptPausedUntil) g_acceptPausedUntil = 0.0;
        // A paused listener stays in the list (positions matter) but is not
        // watched: a negative descriptor is skipped by the wait.
        for (const Listener& l : g_listeners) fds.push_back({g_acceptPausedUntil > 0.0 ? -1 : l.fd, POLLIN, 0});
        const std::size_t firstChannel = fds.size();
        for (const Channel& c : g_channels)
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.tx.empty() ? 0 : POLLOUT)), 0});
        const int ready = SocketsWait(fds, NextTimeout());
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "kavro-sim: poll: %s\n", SocketErrorText().c_str());
            break;
        }
        if (ready > 0) {
            if (fds[0].revents != 0) stop = true;
            for (std::size_t i = 0; i < g_listeners.size(); ++i)
                if (fds[1 + i].revents & POLLIN) Accept(g_listeners[i]);
            // Index by position: Accept only appends, so the first entries
            // still match the descriptors polled.
            for (std::size_t i = firstChannel; i < fds.size(); ++i) {
                Channel& c = g_channels[i - firstChannel];
                if (c.fd < 0 || fds[i].fd != c.fd) continue;
                if (fds[i].revents & POLLOUT) Flush(c);
                if (c.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) ReadChannel(c, (fds[i].revents & (POLLHUP | POLLERR)) != 0);
            }
        }
        RunDuePending();
        DiscardAfterSilence();
        std::erase_if(g_channels, [](const Channel& c) { return c.fd < 0; });
    }
    CloseAll();
    StopSignalClose();
    return 0;
}

}  // namespace sim
