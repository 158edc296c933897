// The collector's peers in a test: a free loopback port, a scrape of the
// metrics endpoint, a mosquitto broker run for the test only (MOSQUITTO_BROKER
// is its path, defined by the test's build) and a subscriber that keeps the
// last payload of every topic.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mosquitto.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/program_run.h"

// A loopback TCP port nobody listens on just now.
inline int PuertoLibre() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &largo);
    close(fd);
    return ntohs(a.sin_port);
}

// The body of GET /metrics, or "" when the endpoint does not answer.
inline std::string Raspar(int puerto) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string r;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string peticion = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, peticion.data(), peticion.size()) == static_cast<ssize_t>(peticion.size())) {
            char b[4096];
            for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) r.append(b, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    const auto cuerpo = r.find("\r\n\r\n");
    return r.rfind("HTTP/1.1 200 OK", 0) == 0 && cuerpo != std::string::npos ? r.substr(cuerpo + 4) : "";
}

// A mosquitto broker on a free loopback port, for the test only.
class Broker : public ProgramRun {
public:
    Broker() : ProgramRun("kavro-broker-test"), puerto_(PuertoLibre()) {}
    bool Arrancar() {
        std::ofstream(Dir() / "mosquitto.conf") << "listener " << puerto_ << " 127.0.0.1\nallow_anonymous true\n";
        return Escuchar();
    }
    bool Escuchar() {
        if (!Lanzar(MOSQUITTO_BROKER, {"-c", (Dir() / "mosquitto.conf").string()})) return false;
        for (auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(puerto_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool listo = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (listo) return true;
        }
        return false;
    }
    // The same with TLS (a self-signed certificate for 127.0.0.1, in ca.pem)
    // and one user with a password.
    bool ArrancarTls(const std::string& usuario, const std::string& clave) {
        const std::string d = Dir().string();
        std::filesystem::permissions(Dir(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);  // the broker may drop to its own user
        const std::string ordenes =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
            " -keyout '" + d + "/key.pem' -out '" + d + "/ca.pem' >/dev/null 2>&1 && chmod 644 '" + d + "/key.pem' && "
            "mosquitto_passwd -c -b '" + d + "/passwd' '" + usuario + "' '" + clave + "' >/dev/null 2>&1 && chmod 644 '" + d + "/passwd'";
        if (std::system(ordenes.c_str()) != 0) return false;
        std::ofstream(Dir() / "mosquitto.conf") << "listener " << puerto_ << " 127.0.0.1\ncafile " << d << "/ca.pem\ncertfile " << d
                                                << "/ca.pem\nkeyfile " << d << "/key.pem\nallow_anonymous false\npassword_file " << d
                                                << "/passwd\n";
        return Escuchar();
    }
    int Puerto() const { return puerto_; }
    std::string Ca() const { return (Dir() / "ca.pem").string(); }

private:
    int puerto_;
};

// Subscribes to every topic and keeps the last payload of each.
class Suscriptor {
public:
    explicit Suscriptor(int puerto, const std::string& ca = "", const std::string& usuario = "", const std::string& clave = "") {
        mosquitto_lib_init();
        m_ = mosquitto_new("kavro-test-subscriber", true, this);
        if (!ca.empty()) mosquitto_tls_set(m_, ca.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (!usuario.empty()) mosquitto_username_pw_set(m_, usuario.c_str(), clave.c_str());
        mosquitto_message_callback_set(m_, [](mosquitto*, void* yo, const mosquitto_message* msg) {
            auto* s = static_cast<Suscriptor*>(yo);
            std::lock_guard<std::mutex> l(s->mutex_);
            s->ultimos_[msg->topic] = std::string(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen));
        });
        mosquitto_connect_callback_set(m_, [](mosquitto* m, void*, int) { mosquitto_subscribe(m, nullptr, "#", 0); });
        mosquitto_connect(m_, "127.0.0.1", puerto, 30);
        mosquitto_loop_start(m_);
    }
    ~Suscriptor() {
        mosquitto_disconnect(m_);
        mosquitto_loop_stop(m_, false);
        mosquitto_destroy(m_);
    }
    std::map<std::string, std::string> Ultimos() {
        std::lock_guard<std::mutex> l(mutex_);
        return ultimos_;
    }
    // Waits until `tema` holds `carga`, or a state ({"value":V,...}) whose
    // value is written as `carga`.
    bool Esperar(const std::string& tema, const std::string& carga, std::chrono::seconds limite = std::chrono::seconds(10)) {
        for (auto fin = std::chrono::steady_clock::now() + limite; std::chrono::steady_clock::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            const auto u = Ultimos();
            const auto i = u.find(tema);
            if (i != u.end() && (i->second == carga || i->second.rfind("{\"value\":" + carga + ",", 0) == 0)) return true;
        }
        return false;
    }

private:
    mosquitto* m_;
    std::mutex mutex_;
    std::map<std::string, std::string> ultimos_;
};
