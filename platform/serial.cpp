#include "platform/serial.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QVariant>
#include <QtGlobal>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/live_wait.h"
#include "platform/program_name.h"

#if __has_include("platform/registry.h")
#include "platform/registry.h"
#define KAVRO_HAS_REGISTRY 1
#endif

namespace {

struct PuertoSerie {
    std::unique_ptr<QSerialPort> dispositivo;
    int tiempoMs = 5000;  // until SetComTime says otherwise
    bool perdido = false; // its device went away: closed, until opened again
};

// A port is opened, used and closed by one thread; the table of ports is
// shared by every thread and held under its lock.
std::map<int, PuertoSerie>& puertos() {
    static std::map<int, PuertoSerie> tabla;
    return tabla;
}
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

// A map node stays where it is until the port's own thread erases it.
PuertoSerie* abierto(int port) {
    const std::lock_guard<std::mutex> l(cerrojo());
    auto it = puertos().find(port);
    if (it == puertos().end() || !it->second.dispositivo || !it->second.dispositivo->isOpen()) return nullptr;
    return &it->second;
}

// The code for a port that abierto() does not give.
int noAbierto(int port) {
    const std::lock_guard<std::mutex> l(cerrojo());
    auto it = puertos().find(port);
    return it != puertos().end() && it->second.perdido ? SERIE_DISPOSITIVO_PERDIDO : SERIE_PUERTO_CERRADO;
}

// The device has gone: the system has hung its line up (a USB adapter pulled
// out, the far end of a pseudo-terminal closed; a hung-up line reads as
// ended and refuses writes with EIO), or Qt found it missing.
bool sinDispositivo(const QSerialPort& d) {
    if (d.error() == QSerialPort::ResourceError || d.error() == QSerialPort::DeviceNotFoundError) return true;
    pollfd p{static_cast<int>(d.handle()), POLLIN | POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLNVAL)) != 0;
}

// Closes the port of a device that has gone. Left open, the port would keep
// trying the device: Qt retries a pending write, and reads the ended line,
// every time the event loop runs.
int perder(PuertoSerie& p) {
    p.dispositivo->close();
    p.perdido = true;
    return SERIE_DISPOSITIVO_PERDIDO;
}

int milisegundosDesde(std::chrono::steady_clock::time_point inicio) {
    using namespace std::chrono;
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - inicio).count());
}

// Blocking waits are cut into slices of this length, between which the
// interface is attended (platform/live_wait.h).
constexpr int TRAMO_MS = static_cast<int>(ESPERA_VIVA_PASO * 1000.0);

bool errorDelDispositivo(const QSerialPort& d) {
    return d.error() != QSerialPort::NoError && d.error() != QSerialPort::TimeoutError;
}

// Without an application object (the command-line program, tests) the port
// is used in blocking form only, and Qt warns once per open that its socket
// notifier cannot run. That warning says nothing to the operator: drop it and
// pass every other message on.
QtMessageHandler manejadorAnterior = nullptr;

void filtrarAvisoDeNotificador(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo == QtWarningMsg && texto.startsWith(QLatin1String("QSocketNotifier: Can only be used with threads")))
        return;
    if (manejadorAnterior) manejadorAnterior(tipo, contexto, texto);
}

void silenciarAvisoSinAplicacion() {
    if (QCoreApplication::instance()) return;
    static std::once_flag instalado;
    std::call_once(instalado, [] { manejadorAnterior = qInstallMessageHandler(filtrarAvisoDeNotificador); });
}

int errorDeApertura(QSerialPort::SerialPortError e) {
    switch (e) {
    case QSerialPort::DeviceNotFoundError: return SERIE_NO_ENCONTRADO;
    case QSerialPort::PermissionError: return SERIE_ACCESO_DENEGADO;
    case QSerialPort::UnsupportedOperationError: return SERIE_PARAMETRO_INVALIDO;
    default: return SERIE_ERROR_SISTEMA;
    }
}

}  // namespace

std::string SerialMappedDevice(int port) {
#ifdef KAVRO_HAS_REGISTRY
    char clave[64];
    std::snprintf(clave, sizeof clave, "SOFTWARE\\%s\\Ports", NOMBRE_PROGRAMA);
    char valor[16];
    std::snprintf(valor, sizeof valor, "COM%d", port);
    unsigned char ruta[300] = {};
    unsigned int longitud = 0;
    if (WT_RegReadString(REGKEY_HKLM, clave, valor, ruta, static_cast<unsigned>(sizeof ruta), &longitud) >= 0 && ruta[0] != 0)
        return std::string(reinterpret_cast<const char*>(ruta));
#else
    (void)port;
#endif
    return std::string();
}

std::string SerialDeviceName(int port) {
#ifdef _WIN32
    return "COM" + std::to_string(port);
#else
    const std::string mapeado = SerialMappedDevice(port);
    return mapeado.empty() ? "/dev/ttyS" + std::to_string(port - 1) : mapeado;
#endif
}

int OpenComConfig(int port, const char* deviceName, long baud, int parity, int dataBits, int stopBits, int, int) {
    if (port < 1 || port > SERIE_PUERTO_MAXIMO) return SERIE_PUERTO_INVALIDO;
    QSerialPort::Parity paridad;
    switch (parity) {
    case 0: paridad = QSerialPort::NoParity; break;
    case 1: paridad = QSerialPort::OddParity; break;
    case 2: paridad = QSerialPort::EvenParity; break;
    default: return SERIE_PARAMETRO_INVALIDO;
    }
    if (dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2) || baud <= 0 || baud > 4000000)
        return SERIE_PARAMETRO_INVALIDO;

    CloseCom(port);
    silenciarAvisoSinAplicacion();
    auto dispositivo = std::make_unique<QSerialPort>();
    const std::string nombre = (deviceName && *deviceName) ? std::string(deviceName) : SerialDeviceName(port);
    dispositivo->setPortName(QString::fromLocal8Bit(nombre.c_str()));
    if (!dispositivo->open(QIODevice::ReadWrite)) return errorDeApertura(dispositivo->error());
    const bool configurado = dispositivo->setBaudRate(static_cast<qint32>(baud)) &&
                             dispositivo->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
                             dispositivo->setParity(paridad) &&
                             dispositivo->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                             dispositivo->setFlowControl(QSerialPort::NoFlowControl);
    if (!configurado) {
        dispositivo->close();
        return SERIE_PARAMETRO_INVALIDO;
    }
    dispositivo->clear(QSerialPort::AllDirections);
    // Between calls, the event loop is the first to meet a device gone.
    QSerialPort* d = dispositivo.get();
    // The port's own notifiers are its children: none of their events runs
    // in the middle of one of the link's transactions.
    d->setProperty(ESPERA_VIVA_FUENTE_DEL_ENLACE, true);
    QObject::connect(d, &QSerialPort::errorOccurred, d, [d, port](QSerialPort::SerialPortError e) {
        PuertoSerie* p = abierto(port);
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError && p && p->dispositivo.get() == d &&
            sinDispositivo(*d))
            perder(*p);
    }, Qt::QueuedConnection);
    const std::lock_guard<std::mutex> l(cerrojo());
    puertos()[port].dispositivo = std::move(dispositivo);
    return 0;
}

int CloseCom(int port) {
    std::unique_ptr<QSerialPort> dispositivo;
    {
        const std::lock_guard<std::mutex> l(cerrojo());
        auto it = puertos().find(port);
        if (it == puertos().end()) return SERIE_PUERTO_CERRADO;
        dispositivo = std::move(it->second.dispositivo);
        puertos().erase(it);
    }
    if (dispositivo) dispositivo->close();
    return 0;
}

int SetComTime(int port, double seconds) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    if (seconds < 0.0 || seconds > 1.0e6) return SERIE_PARAMETRO_INVALIDO;
    p->tiempoMs = static_cast<int>(seconds * 1000.0 + 0.5);
    return 0;
}

int FlushInQ(int port) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    // Bytes already delivered by the driver sit in the device's buffer too.
    p->dispositivo->clear(QSerialPort::Input);
    p->dispositivo->readAll();
    return 0;
}

int FlushOutQ(int port) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    p->dispositivo->clear(QSerialPort::Output);
    return 0;
}

int ComWrt(int port, const unsigned char* buffer, int count) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    if (count < 0 || (count > 0 && !buffer)) return SERIE_PARAMETRO_INVALIDO;
    if (count == 0) return 0;
    QSerialPort& d = *p->dispositivo;
    if (sinDispositivo(d)) return perder(*p);
    const qint64 pendientesAntes = d.bytesToWrite();
    if (d.write(reinterpret_cast<const char*>(buffer), count) != count) return SERIE_ERROR_SISTEMA;
    const auto inicio = std::chrono::steady_clock::now();
    while (d.bytesToWrite() > 0) {
        const int resto = p->tiempoMs - milisegundosDesde(inicio);
        if (resto <= 0) break;
        if (!d.waitForBytesWritten(std::min(resto, TRAMO_MS)) && errorDelDispositivo(d)) break;
        EsperaViva_Atender();
        if (EsperaViva_Cancelada()) break;
    }
    const qint64 sinSalir = d.bytesToWrite() - pendientesAntes;
    if (sinSalir <= 0) return count;
    if (sinDispositivo(d)) return perder(*p);
    return sinSalir >= count ? 0 : count - static_cast<int>(sinSalir);
}

int ComRd(int port, unsigned char* buffer, int count) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    if (count < 0 || (count > 0 && !buffer)) return SERIE_PARAMETRO_INVALIDO;
    QSerialPort& d = *p->dispositivo;
    const auto inicio = std::chrono::steady_clock::now();
    int leidos = 0;
    while (leidos < count) {
        const qint64 n = d.read(reinterpret_cast<char*>(buffer) + leidos, count - leidos);
        if (n < 0) break;
        leidos += static_cast<int>(n);
        if (leidos >= count) break;
        const int resto = p->tiempoMs - milisegundosDesde(inicio);
        if (resto <= 0) break;
        if (!d.waitForReadyRead(std::min(resto, TRAMO_MS)) && d.bytesAvailable() == 0) {
            // A wait can end early on a device error; stop only when time is
            // up, or at once when the device has gone.
            if (milisegundosDesde(inicio) >= p->tiempoMs) break;
            if (sinDispositivo(d)) {
                perder(*p);
                return leidos > 0 ? leidos : SERIE_DISPOSITIVO_PERDIDO;
            }
        }
        EsperaViva_Atender();
        if (EsperaViva_Cancelada()) break;
    }
    return leidos;
}
