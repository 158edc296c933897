// A disk that fills up, without mounting one: a file size limit for this
// process (and the programs it starts while the limit holds). Writes past the
// limit stop part-way with EFBIG, SIGXFSZ ignored, until Vaciar() or the end
// of the scope. Unlike a read-only folder it stops root too.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

class DiscoLleno {
public:
    explicit DiscoLleno(std::size_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &original_) != 0) return;
        senal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = original_;
        l.rlim_cur = bytes;
        lleno_ = setrlimit(RLIMIT_FSIZE, &l) == 0;
        if (!lleno_) std::signal(SIGXFSZ, senal_);
    }
    ~DiscoLleno() { Vaciar(); }
    DiscoLleno(const DiscoLleno&) = delete;
    DiscoLleno& operator=(const DiscoLleno&) = delete;

    void Vaciar() {
        if (!lleno_) return;
        setrlimit(RLIMIT_FSIZE, &original_);
        std::signal(SIGXFSZ, senal_);
        lleno_ = false;
    }
    bool Lleno() const { return lleno_; }

private:
    rlimit original_{};
    void (*senal_)(int) = SIG_DFL;
    bool lleno_ = false;
};
