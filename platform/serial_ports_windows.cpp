// The serial ports of a Windows PC: the COM names the system has given out
// (HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, the list every serial
// driver fills), each with what Plug and Play knows of its device (the
// friendly name, the maker, a USB adapter's vendor, product and serial
// number). Port n is COMn here; the settings store maps no ports.
#include "platform/serial_ports.h"

#include <windows.h>
// after windows.h, which they need
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/serial.h"

namespace {

// "COM3" -> 3, "COM10" -> 10; 0 for any other name.
int NumeroCom(const std::string& nombre) {
    if (nombre.size() < 4 || nombre.compare(0, 3, "COM") != 0) return 0;
    char* fin = nullptr;
    const long n = std::strtol(nombre.c_str() + 3, &fin, 10);
    return *fin == '\0' && n > 0 && n < 256 ? static_cast<int>(n) : 0;
}

// UTF-16 from the system to the UTF-8 of our texts.
std::string Utf8(const wchar_t* texto) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texto, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n - 1));
    return s;
}

// The COM names in use, from the driver-filled device map.
std::vector<std::string> NombresCom() {
    std::vector<std::string> v;
    HKEY clave = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &clave) != ERROR_SUCCESS)
        return v;
    for (DWORD i = 0;; ++i) {
        wchar_t nombre[256], dato[256];
        DWORD largoNombre = 256, largoDato = sizeof dato, tipo = 0;
        const LONG r = RegEnumValueW(clave, i, nombre, &largoNombre, nullptr, &tipo, reinterpret_cast<BYTE*>(dato), &largoDato);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || tipo != REG_SZ) continue;
        dato[std::min<DWORD>(largoDato / sizeof(wchar_t), 255)] = L'\0';
        v.push_back(Utf8(dato));
    }
    RegCloseKey(clave);
    return v;
}

std::string Propiedad(HDEVINFO lista, SP_DEVINFO_DATA& dispositivo, DWORD propiedad) {
    wchar_t texto[512];
    if (!SetupDiGetDeviceRegistryPropertyW(lista, &dispositivo, propiedad, nullptr, reinterpret_cast<BYTE*>(texto),
                                           sizeof texto - sizeof(wchar_t), nullptr))
        return "";
    texto[511] = L'\0';
    return Utf8(texto);
}

// The hexadecimal number after `marca` ("VID_0403") in a hardware id, or -1.
int NumeroTras(const std::string& id, const char* marca) {
    const std::size_t p = id.find(marca);
    if (p == std::string::npos) return -1;
    char* fin = nullptr;
    const long n = std::strtol(id.c_str() + p + std::strlen(marca), &fin, 16);
    return fin == id.c_str() + p + std::strlen(marca) ? -1 : static_cast<int>(n);
}

// What Plug and Play says of the devices of the Ports class, by COM name.
std::map<std::string, PuertoSerieInfo> DetallesPnp() {
    std::map<std::string, PuertoSerieInfo> v;
    HDEVINFO lista = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (lista == INVALID_HANDLE_VALUE) return v;
    SP_DEVINFO_DATA dispositivo{};
    dispositivo.cbSize = sizeof dispositivo;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(lista, i, &dispositivo); ++i) {
        HKEY clave = SetupDiOpenDevRegKey(lista, &dispositivo, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (clave == INVALID_HANDLE_VALUE) continue;
        wchar_t nombre[64];
        DWORD largo = sizeof nombre - sizeof(wchar_t), tipo = 0;
        const bool conNombre = RegQueryValueExW(clave, L"PortName", nullptr, &tipo, reinterpret_cast<BYTE*>(nombre), &largo) ==
                                   ERROR_SUCCESS && tipo == REG_SZ;
        RegCloseKey(clave);
        if (!conNombre) continue;
        nombre[std::min<DWORD>(largo / sizeof(wchar_t), 63)] = L'\0';
        PuertoSerieInfo info;
        info.dispositivo = Utf8(nombre);
        info.descripcion = Propiedad(lista, dispositivo, SPDRP_FRIENDLYNAME);
        info.fabricante = Propiedad(lista, dispositivo, SPDRP_MFG);
        wchar_t instancia[512];
        if (SetupDiGetDeviceInstanceIdW(lista, &dispositivo, instancia, 512, nullptr)) {
            // USB\VID_0403&PID_6001\A9XYZ: the last part is the adapter's
            // serial number when it has one (Windows makes up one with '&'
            // in it otherwise).
            const std::string id = Utf8(instancia);
            if (id.compare(0, 4, "USB\\") == 0 || id.compare(0, 7, "FTDIBUS") == 0) {
                info.vid = NumeroTras(id, "VID_");
                info.pid = NumeroTras(id, "PID_");
                const std::size_t barra = id.rfind('\\');
                const std::string serie = barra == std::string::npos ? "" : id.substr(barra + 1);
                if (serie.find('&') == std::string::npos) info.numeroSerie = serie;
            }
        }
        v[info.dispositivo] = info;
    }
    SetupDiDestroyDeviceInfoList(lista);
    return v;
}

}  // namespace

std::vector<PuertoSerieInfo> Pruv_PuertosSerie() {
    std::map<std::string, PuertoSerieInfo> detalles = DetallesPnp();
    std::vector<PuertoSerieInfo> v;
    for (const std::string& nombre : NombresCom()) {
        auto d = detalles.find(nombre);
        if (d != detalles.end()) {
            v.push_back(d->second);
        } else {
            PuertoSerieInfo info;
            info.dispositivo = nombre;
            v.push_back(info);
        }
    }
    // COM2 before COM10.
    std::sort(v.begin(), v.end(), [](const PuertoSerieInfo& a, const PuertoSerieInfo& b) {
        const int na = NumeroCom(a.dispositivo), nb = NumeroCom(b.dispositivo);
        return na != nb ? na < nb : a.dispositivo < b.dispositivo;
    });
    return v;
}

std::vector<PuertoCom> Pruv_MapaPuertosCom(int hasta) {
    std::vector<PuertoCom> v;
    std::vector<bool> presente(SERIE_PUERTO_MAXIMO + 1, false);
    for (const std::string& nombre : NombresCom()) {
        const int n = NumeroCom(nombre);
        if (n >= 1 && n <= SERIE_PUERTO_MAXIMO) presente[static_cast<std::size_t>(n)] = true;
    }
    for (int n = 1; n <= SERIE_PUERTO_MAXIMO; ++n) {
        if (n > hasta && !presente[static_cast<std::size_t>(n)]) continue;
        v.push_back({n, SerialDeviceName(n), false, presente[static_cast<std::size_t>(n)]});
    }
    return v;
}
