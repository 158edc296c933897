/*
 * Forks the simulator with its standard output on a pipe and learns from the lines printed there
 * which ports and pseudo-terminal it got. Requests travel another way: the simulator writes them
 * to a log file, which is parsed anew at each query. The pid and the pipe's read end live from a
 * successful fork until stop(), which reaps the child and resets both. Starting again stops the
 * previous run first, but leaves the log's contents in place.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int START_TIMEOUT_MS = 5000;
constexpr int STOP_TIMEOUT_MS = 5000;

// Matches both "--tcp ADDR" and "--tcp=ADDR". The separate address does not match, so each link
// counts once.
bool IsLinkOption(const std::string& arg) {
    for (const char* name : {"--tcp", "--rtu-over-tcp", "--serial"}) {
        const std::string n = name;
        if (arg == n || arg.rfind(n + "=", 0) == 0) return true;
    }
    return arg == "--pty";
}

int PortOf(const std::string& line) {
    const std::size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline drops an empty last field, so it is put back: "a\tb\t" gives three parts. The field
    // count in requests() depends on this.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

SimProcess::SimProcess() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kavro-sim-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) tempDir_ = buffer.data();
    logPath_ = tempDir_ + "/requests.log";
}

SimProcess::~SimProcess() {
    // The simulator goes first, since it keeps its log in the folder removed next.
    stop();
    if (!tempDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(tempDir_, ignored);
    }
}

bool SimProcess::start(std::vector<std::string> extraArgs, bool tcp, bool rtuOverTcp, bool pty) {
    stop();
    error_.clear();
    lines_.clear();
    tcpPort_ = rtuTcpPort_ = 0;
    ptyPath_.clear();
    if (tempDir_.empty()) {
        error_ = "no temporary folder";
        return false;
    }
    std::vector<std::string> args{KAVRO_SIM_PATH, "--log", logPath_};
    if (tcp) args.insert(args.end(), {"--tcp", "127.0.0.1:0"});
    if (rtuOverTcp) args.insert(args.end(), {"--rtu-over-tcp", "127.0.0.1:0"});
    if (pty) args.emplace_back("--pty");
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Links from the flags and from extraArgs are counted alike, as each should print one line:
    // the default tcp plus an extra "--serial DEVICE" makes 2. With no link at all, start()
    // returns without waiting for output.
    std::size_t expected = 0;
    for (const std::string& a : args)
        if (IsLinkOption(a)) ++expected;
    std::vector<char*> argv;
    // These pointers refer into args, which must not change from here until execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // With O_CLOEXEC neither end of the pipe leaks into the simulator; the copy made by dup2 does
    // not carry the flag, so standard output stays open across execv.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string stderrPath = tempDir_ + "/stderr.log";
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (child == 0) {
        // The simulator must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // pid reveals that case.
        if (getppid() != parent) _exit(127);
        dup2(out[1], STDOUT_FILENO);
        if (captureStderr_) {
            const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0) dup2(err, STDERR_FILENO);
        }
        if (fileLimit_ > 0) {
            rlimit limit{};
            // Reading the current limits first keeps the hard limit unchanged. This runs in the
            // child, so the test's own limit is not affected.
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(fileLimit_);
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    // The parent must drop its write end, or read would never report end of file when the
    // simulator exits.
    close(out[1]);
    pid_ = child;
    stdoutFd_ = out[0];

    // Collect the "listening on" lines.
    const auto begin = std::chrono::steady_clock::now();
    std::string pending;
    while (lines_.size() < expected) {
        const long left = START_TIMEOUT_MS - ElapsedMs(begin);
        if (left <= 0) {
            error_ = "kavro-sim did not report its links within 5 s";
            break;
        }
        pollfd p{stdoutFd_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the remaining time is
        // worked out again.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[512];
        const ssize_t n = read(stdoutFd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "kavro-sim exited before listening (see its messages above)";
            break;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        // A read may end in the middle of a line or hold several. Complete lines are taken out
        // here, and the unfinished tail waits in pending for the next chunk.
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.rfind("listening on ", 0) != 0) continue;
            lines_.push_back(line);
            // Only the first link of each kind sets the port; further ones are found in lines_.
            if (line.rfind("listening on tcp ", 0) == 0 && tcpPort_ == 0) tcpPort_ = PortOf(line);
            if (line.rfind("listening on rtu-tcp ", 0) == 0 && rtuTcpPort_ == 0) rtuTcpPort_ = PortOf(line);
            if (line.rfind("listening on pty ", 0) == 0 && ptyPath_.empty()) ptyPath_ = line.substr(std::strlen("listening on pty "));
        }
    }
    if (!error_.empty()) {
        // Reaps the child and closes the pipe; stop() leaves error_ alone, so the reason survives.
        stop();
        return false;
    }
    return true;
}

// Also collects a simulator that has already exited by itself: until it is reaped its pid cannot
// be reused, so the signal cannot hit another process.
int SimProcess::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto begin = std::chrono::steady_clock::now();
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && ElapsedMs(begin) < STOP_TIMEOUT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        // Marks a forced kill, so that the result is -1 as for any end other than a normal exit.
        status = -1;
    }
    pid_ = -1;
    if (stdoutFd_ >= 0) close(stdoutFd_);
    stdoutFd_ = -1;
    if (status == -1 || done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SimProcess::running() const {
    if (pid_ <= 0) return false;
    // WNOWAIT leaves an exited child for stop() to collect.
    siginfo_t info{};
    info.si_pid = 0;
    // waitid returns 0 both for a child still running and for one that has exited; only the exited
    // one fills in si_pid, which is why it is zeroed first.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::vector<SimRequest> SimProcess::requests() const {
    std::vector<SimRequest> result;
    std::ifstream in(logPath_);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, '\t');
        // Skips a line that does not have exactly eight fields, such as one read before the
        // simulator finished writing it.
        if (f.size() != 8) continue;
        SimRequest r;
        r.seconds = std::atof(f[0].c_str());
        r.link = f[1];
        r.unit = std::atoi(f[2].c_str());
        r.function = std::atoi(f[3].c_str());
        r.address = f[4] == "-" ? -1 : std::atoi(f[4].c_str());
        r.count = f[5] == "-" ? -1 : std::atoi(f[5].c_str());
        if (f[6] != "-")
            for (const std::string& v : Split(f[6], ',')) r.written.push_back(static_cast<std::uint16_t>(std::atoi(v.c_str())));
        r.outcome = f[7];
        result.push_back(std::move(r));
    }
    return result;
}

bool SimProcess::waitForRequests(std::size_t count, int timeoutMs) const {
    const auto begin = std::chrono::steady_clock::now();
    for (;;) {
        // The log is checked before the clock, so even a timeout of 0 looks once. Requests logged
        // earlier count too, unless clearLog() ran in between.
        if (requests().size() >= count) return true;
        if (ElapsedMs(begin) >= timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SimProcess::clearLog() {
    // The simulator appends, so a truncated log simply starts again.
    if (logPath_.empty()) return;
    std::error_code ignorado;  // a log not written yet has nothing to clear
    std::filesystem::resize_file(logPath_, 0, ignorado);
}

std::string SimProcess::stderrText() const {
    // The file exists only if captureStderr() was called before start(); otherwise the result is
    // empty.
    std::ifstream in(tempDir_ + "/stderr.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
