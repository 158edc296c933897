/*
 * Lists the serial devices that Qt finds and works out which device a port number stands for. The
 * two listings are built separately: one starts from the devices present, the other from the port
 * numbers and the settings store, checking afterwards whether the device's path exists. Neither
 * opens a port.
 */
#include "platform/serial_ports.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/serial.h"

namespace {

namespace fs = std::filesystem;

std::string Texto(const QString& s) { return s.toLocal8Bit().toStdString(); }

// The link in /dev/serial/by-id that resolves to the device, if any.
std::string EnlacePorId(const std::string& dispositivo) {
    std::error_code e;
    const fs::path carpeta = "/dev/serial/by-id";
    const fs::path destino = fs::canonical(dispositivo, e);
    if (e) return "";
    // A missing folder sets e instead of throwing; the loop is then skipped and the result is
    // empty.
    for (fs::directory_iterator it(carpeta, e), fin; !e && it != fin; it.increment(e)) {
        std::error_code e2;
        if (fs::canonical(it->path(), e2) == destino && !e2) return it->path().string();
    }
    return "";
}

}  // namespace

std::vector<PuertoSerieInfo> Pruv_PuertosSerie() {
    std::vector<PuertoSerieInfo> v;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        PuertoSerieInfo i;
        i.dispositivo = Texto(p.systemLocation());
        i.descripcion = Texto(p.description());
        i.fabricante = Texto(p.manufacturer());
        i.numeroSerie = Texto(p.serialNumber());
        if (p.hasVendorIdentifier()) i.vid = p.vendorIdentifier();
        if (p.hasProductIdentifier()) i.pid = p.productIdentifier();
        i.porId = EnlacePorId(i.dispositivo);
        v.push_back(std::move(i));
    }
    std::sort(v.begin(), v.end(), [](const PuertoSerieInfo& a, const PuertoSerieInfo& b) { return a.dispositivo < b.dispositivo; });
    return v;
}

std::vector<PuertoCom> Pruv_MapaPuertosCom(int hasta) {
    std::vector<PuertoCom> v;
    for (int n = 1; n <= SERIE_PUERTO_MAXIMO; ++n) {
        const std::string almacen = SerialMappedDevice(n);
        // The loop runs to the highest port whatever hasta is: with hasta 4, port 7 is still
        // listed if the store maps it.
        if (n > hasta && almacen.empty()) continue;
        const std::string dispositivo = almacen.empty() ? SerialDeviceName(n) : almacen;
        std::error_code e;
        v.push_back({n, dispositivo, !almacen.empty(), fs::exists(dispositivo, e)});
    }
    return v;
}
