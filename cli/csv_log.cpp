#include "cli/csv_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "cli/errors.h"
#include "cli/readout.h"

namespace kavro::cli {
namespace {

constexpr auto PASO_ESPERA = std::chrono::milliseconds(20);

void Columnas(std::string& s, const char* nombre, const char* unidad) {
    for (int k = 1; k <= CIRCUITOS; ++k) {
        s += ",";
        s += nombre;
        s += "_" + std::to_string(k);
        if (*unidad) s += std::string("_") + unidad;
    }
}

void Valores(std::string& s, const float* v) {
    for (int k = 0; k < CIRCUITOS; ++k) s += "," + NumeroFloat(v[k]).texto;
}

}  // namespace

std::string CabeceraRegistro() {
    std::string s = "timestamp,voltage_V";
    Columnas(s, "current", "A");
    Columnas(s, "power", "kW");
    Columnas(s, "energy1", "kWh");
    Columnas(s, "energy2", "");
    return s + "\n";
}

std::string FilaRegistro(const std::string& marcaTiempo, const Muestra& m) {
    std::string s = marcaTiempo + "," + NumeroFloat(m.tension).texto;
    Valores(s, m.corriente);
    Valores(s, m.potencia);
    Valores(s, m.energia1);
    Valores(s, m.energia2);
    return s + "\n";
}

std::string MarcaTiempo(std::chrono::system_clock::time_point t) {
    const std::time_t segundos = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&segundos, &local);
    char fecha[32], zona[8];
    std::strftime(fecha, sizeof fecha, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zona, sizeof zona, "%z", &local);  // +0200
    std::string z = zona;
    if (z.size() == 5) z.insert(3, ":");
    return fecha + z;
}

int Registrar(const Registro& r, const std::function<int(Muestra&)>& leer, const volatile std::sig_atomic_t* parar,
              std::FILE* errores) {
    std::FILE* f = std::fopen(r.archivo.c_str(), "ab");
    if (f == nullptr) {
        std::fprintf(errores, "kavro-cli: cannot open %s: %s\n", r.archivo.c_str(), std::strerror(errno));
        return 1;
    }
    // In append mode the position starts at the end: 0 means a new or empty file.
    std::fseek(f, 0, SEEK_END);
    if (std::ftell(f) == 0) {
        const std::string cabecera = CabeceraRegistro();
        if (std::fwrite(cabecera.data(), 1, cabecera.size(), f) != cabecera.size() || std::fflush(f) != 0) {
            std::fprintf(errores, "kavro-cli: cannot write %s: %s\n", r.archivo.c_str(), std::strerror(errno));
            std::fclose(f);
            return 1;
        }
    }

    int resultado = 0;
    const auto inicio = std::chrono::steady_clock::now();
    const auto paso = std::chrono::duration<double>(r.intervalo);
    for (long n = 0; (r.cuenta == 0 || n < r.cuenta) && !*parar; ++n) {
        // Each read starts on its own tick of the interval, so slow reads do
        // not push the later ones back; a read that overran its interval is
        // followed at once by the next.
        const auto tick = inicio + std::chrono::duration_cast<std::chrono::steady_clock::duration>(paso * static_cast<double>(n));
        while (!*parar && std::chrono::steady_clock::now() < tick) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(PASO_ESPERA, tick - std::chrono::steady_clock::now()));
        }
        if (*parar) break;
        const std::string marca = MarcaTiempo(std::chrono::system_clock::now());
        Muestra m{};
        if (leer(m) != 1) {
            std::fprintf(errores, "kavro-cli: %s: read failed, no row written: %s\n", marca.c_str(), ExplicarUltimoFallo().c_str());
            std::fflush(errores);
            resultado = 1;
            continue;
        }
        const std::string fila = FilaRegistro(marca, m);
        if (std::fwrite(fila.data(), 1, fila.size(), f) != fila.size() || std::fflush(f) != 0) {
            std::fprintf(errores, "kavro-cli: cannot write %s: %s\n", r.archivo.c_str(), std::strerror(errno));
            std::fclose(f);
            return 1;
        }
    }
    if (std::fclose(f) != 0) return 1;
    return resultado;
}

}  // namespace kavro::cli
