#include "cli/csv_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "cli/errors.h"
#include "cli/readout.h"
#include "platform/local_time.h"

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

std::string FilaHueco(const std::string& marcaTiempo) {
    // One comma per value: as many fields as a data row, all but the time empty.
    return marcaTiempo + std::string(1 + 4 * CIRCUITOS, ',') + "\n";
}

int Registrar(const Registro& r, const std::function<int(Muestra&)>& leer, const volatile std::sig_atomic_t* parar,
              std::FILE* errores, const std::function<int(std::string& motivo)>& reabrir, ResumenRegistro* resumen) {
    const bool salidaEstandar = r.archivo == "-";
    const std::string nombre = salidaEstandar ? "standard output" : r.archivo;
    std::FILE* f = salidaEstandar ? stdout : std::fopen(r.archivo.c_str(), "ab");
    if (f == nullptr) {
        std::fprintf(errores, "kavro-cli: cannot open %s: %s\n", r.archivo.c_str(), std::strerror(errno));
        return 1;
    }
    auto cerrar = [&] { return salidaEstandar ? std::fflush(f) : std::fclose(f); };
    auto escribir = [&](const std::string& texto) {
        if (std::fwrite(texto.data(), 1, texto.size(), f) == texto.size() && std::fflush(f) == 0) return true;
        std::fprintf(errores, "kavro-cli: cannot write %s: %s\n", nombre.c_str(), std::strerror(errno));
        cerrar();
        return false;
    };
    // In append mode the position starts at the end: 0 means a new or empty
    // file. Standard output always gets the header.
    if (!salidaEstandar) std::fseek(f, 0, SEEK_END);
    if ((salidaEstandar || std::ftell(f) == 0) && !escribir(CabeceraRegistro())) return 1;

    ResumenRegistro cuenta;
    using Reloj = std::chrono::steady_clock;
    const auto inicio = Reloj::now();
    const auto paso = std::chrono::duration<double>(r.intervalo);
    const auto aDuracion = [](double s) { return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(s)); };
    const auto fin = r.duracion > 0 ? inicio + aDuracion(r.duracion) : Reloj::time_point::max();
    const auto tickDe = [&](long n) { return inicio + std::chrono::duration_cast<Reloj::duration>(paso * static_cast<double>(n)); };

    bool enLinea = true;           // no gap under way
    bool abierto = r.enlaceAbierto; // false: opened (`reabrir`) before the next read
    double pausa = 0;
    auto proximoIntento = inicio;
    long tick = 0;
    for (long intentos = 0; r.cuenta == 0 || intentos < r.cuenta; ++intentos) {
        // Each read starts on its own tick of the interval, so slow reads do
        // not push the later ones back; a read that overran its interval is
        // followed at once by the next. After a failure the reopening waits
        // for the first tick after its pause. The duration is time: a tick
        // that is due but comes after the end (slow reads) starts no read.
        while (tick > 0 && tickDe(tick) < proximoIntento) ++tick;
        const auto momento = tickDe(tick++);
        if (momento >= fin || Reloj::now() >= fin) break;
        while (!*parar && Reloj::now() < momento) {
            std::this_thread::sleep_for(std::min<Reloj::duration>(PASO_ESPERA, momento - Reloj::now()));
        }
        if (*parar) break;

        const std::string marca = MarcaTiempo(std::chrono::system_clock::now());
        std::string motivo;
        Muestra m{};
        bool leida = false;
        if (!abierto && reabrir) abierto = reabrir(motivo) == 1;
        if (abierto || !reabrir) {
            leida = leer(m) == 1;
            if (!leida) motivo = ExplicarUltimoFallo();
        }
        // A read cut short by Ctrl-C is neither a failure nor a gap.
        if (!leida && *parar) break;
        if (leida) {
            if (!enLinea) {
                std::fprintf(errores, "kavro-cli: %s: link back, logging again\n", marca.c_str());
                std::fflush(errores);
            }
            enLinea = true;
            if (!escribir(FilaRegistro(marca, m))) return 1;
            ++cuenta.filas;
            continue;
        }

        ++cuenta.fallidas;
        pausa = enLinea ? r.pausaMinima : std::min(2 * pausa, r.pausaMaxima);
        if (enLinea) {
            ++cuenta.huecos;
            std::fprintf(errores, "kavro-cli: %s: read failed, link lost: %s; reopening in %g s\n", marca.c_str(),
                         motivo.c_str(), pausa);
            if (!escribir(FilaHueco(marca))) return 1;
        } else {
            std::fprintf(errores, "kavro-cli: %s: still no link: %s; next try in %g s\n", marca.c_str(), motivo.c_str(), pausa);
        }
        std::fflush(errores);
        enLinea = false;
        abierto = false;
        proximoIntento = Reloj::now() + aDuracion(pausa);
    }
    std::fprintf(errores, "kavro-cli: log ended: %ld rows written, %ld reads failed, %ld gaps\n", cuenta.filas,
                 cuenta.fallidas, cuenta.huecos);
    if (resumen) *resumen = cuenta;
    if (cerrar() != 0) return 1;
    return cuenta.fallidas > 0 ? 1 : 0;
}

}  // namespace kavro::cli
