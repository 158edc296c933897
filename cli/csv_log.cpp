#include "cli/csv_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/errors.h"
#include "cli/readout.h"
#include "meter/quantities.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace kavro::cli {
namespace {

constexpr auto PASO_ESPERA = std::chrono::milliseconds(20);

#ifdef _WIN32
// Rows go into the file byte for byte (no carriage return put before each
// line end), and programs the tool starts do not inherit the file.
constexpr int ABRIR_REGISTRO = O_WRONLY | O_CREAT | O_APPEND | O_BINARY | O_NOINHERIT;
// Cuts the file back to `largo` bytes; sizes beyond 2 GiB included.
bool Recortar(int fd, long long largo) { return _chsize_s(fd, largo) == 0; }
#else
constexpr int ABRIR_REGISTRO = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
bool Recortar(int fd, long long largo) { return ::ftruncate(fd, static_cast<off_t>(largo)) == 0; }
#endif

// The log's quantities, in the catalogue's order, with the sample's values of
// each: one value of the meter, or 33 per circuit.
struct ColumnaRegistro {
    const Magnitud* magnitud;
    const float* valores;
};

std::vector<ColumnaRegistro> ColumnasRegistro(const Muestra& m) {
    std::vector<ColumnaRegistro> c;
    for (const Magnitud& q : MAGNITUDES) {
        if ((q.salidas & SALIDA_REGISTRO) == 0) continue;
        const std::string_view n = q.nombre;
        const float* v = n == MAGNITUD_TENSION     ? &m.tension
                         : n == MAGNITUD_CORRIENTE ? m.corriente
                         : n == MAGNITUD_POTENCIA  ? m.potencia
                         : n == MAGNITUD_ENERGIA   ? m.energia1
                         : n == "energy2"          ? m.energia2
                                                   : nullptr;
        if (v) c.push_back({&q, v});
    }
    return c;
}

// Where the rows go: each write puts out every held line in one piece, and
// a file that takes only part of it (a full disk) is cut back to where it
// ended before, so it only ever holds whole rows. What could not be written
// is held, in order, for the next try.
class SalidaRegistro {
public:
    SalidaRegistro(int fd, bool esArchivo, long long largo) : fd_(fd), esArchivo_(esArchivo), largo_(largo) {}

    enum Clase { CABECERA, FILA, HUECO };

    // Queues one line; the oldest held rows give way beyond the bound (the
    // header, held for an empty file, stays first). false when a data row
    // was dropped so.
    bool Poner(std::string linea, Clase clase) {
        lineas_.push_back({std::move(linea), clase});
        if (lineas_.size() <= FILAS_RETENIDAS_MAXIMAS) return true;
        const auto quitada = lineas_.begin() + (lineas_.front().clase == CABECERA ? 1 : 0);
        const bool fila = quitada->clase == FILA;
        lineas_.erase(quitada);
        return !fila;
    }
    // Writes what is held. The number of data rows now in the file, or -1
    // with `motivo` (everything stays held).
    long Escribir(std::string& motivo) {
        if (lineas_.empty()) return 0;
        std::string texto;
        long filas = 0;
        for (const Linea& l : lineas_) texto += l.texto, filas += l.clase == FILA;
        std::size_t hecho = 0;
        int error = 0;
        while (hecho < texto.size() && error == 0) {
            // At most 1 GiB a call: Windows counts a write in an unsigned int.
            const auto resto = static_cast<unsigned>(std::min<std::size_t>(texto.size() - hecho, 1u << 30));
            const ssize_t n = ::write(fd_, texto.data() + hecho, resto);
            if (n > 0)
                hecho += static_cast<std::size_t>(n);
            else if (n == 0 || errno != EINTR)
                error = n == 0 ? ENOSPC : errno;
        }
        if (error == 0) {
            largo_ += static_cast<long long>(hecho);
            lineas_.clear();
            return filas;
        }
        motivo = std::strerror(error);
        if (esArchivo_) {
            if (hecho > 0 && !Recortar(fd_, largo_))
                motivo += std::string("; cutting the part-written row off failed: ") + std::strerror(errno);
            return -1;
        }
        // A stream cannot be cut back: what went out is no longer held, and
        // the rest of a line begun goes out next.
        while (hecho > 0 && !lineas_.empty()) {
            std::string& primera = lineas_.front().texto;
            if (primera.size() > hecho) {
                primera.erase(0, hecho);
                break;
            }
            hecho -= primera.size();
            lineas_.pop_front();
        }
        return -1;
    }
    long Retenidas() const {
        long n = 0;
        for (const Linea& l : lineas_) n += l.clase == FILA;
        return n;
    }

private:
    struct Linea {
        std::string texto;
        Clase clase;
    };
    int fd_;
    bool esArchivo_;
    long long largo_;  // bytes of whole rows in the file
    std::deque<Linea> lineas_;
};

}  // namespace

std::string CabeceraRegistro() {
    std::string s = "timestamp";
    for (const ColumnaRegistro& c : ColumnasRegistro(Muestra{})) {
        const std::string unidad = *c.magnitud->unidad ? std::string("_") + c.magnitud->unidad : std::string();
        if (!c.magnitud->porCircuito) s += std::string(",") + c.magnitud->nombre + unidad;
        else
            for (int k = 1; k <= CIRCUITOS; ++k) s += std::string(",") + c.magnitud->nombre + "_" + std::to_string(k) + unidad;
    }
    return s + "\n";
}

std::string FilaRegistro(const std::string& marcaTiempo, const Muestra& m) {
    std::string s = marcaTiempo;
    for (const ColumnaRegistro& c : ColumnasRegistro(m))
        for (int k = 0; k < (c.magnitud->porCircuito ? CIRCUITOS : 1); ++k) s += "," + NumeroFloat(c.valores[k]).texto;
    return s + "\n";
}

std::string FilaHueco(const std::string& marcaTiempo) {
    // One comma per value: as many fields as a data row, all but the time empty.
    std::size_t valores = 0;
    for (const ColumnaRegistro& c : ColumnasRegistro(Muestra{})) valores += c.magnitud->porCircuito ? CIRCUITOS : 1;
    return marcaTiempo + std::string(valores, ',') + "\n";
}

int Registrar(const Registro& r, const std::function<int(Muestra&)>& leer, const volatile std::sig_atomic_t* parar,
              std::FILE* errores, const std::function<int(std::string& motivo)>& reabrir, ResumenRegistro* resumen,
              const std::function<std::string()>& explicar) {
    const bool salidaEstandar = r.archivo == "-";
    const std::string nombre = salidaEstandar ? "standard output" : r.archivo;
    int fd = STDOUT_FILENO;
    long long largo = 0;
    if (salidaEstandar) {
        std::fflush(stdout);
    } else {
#ifdef _WIN32
        fd = ::_wopen(RutaDeTexto(r.archivo).c_str(), ABRIR_REGISTRO, _S_IREAD | _S_IWRITE);
#else
        fd = ::open(r.archivo.c_str(), ABRIR_REGISTRO, 0666);
#endif
        struct stat estado {};
        if (fd < 0 || ::fstat(fd, &estado) != 0) {
            std::fprintf(errores, "kavro-cli: cannot open %s: %s\n", r.archivo.c_str(), std::strerror(errno));
            if (fd >= 0) ::close(fd);
            return 1;
        }
        largo = static_cast<long long>(estado.st_size);
    }
    SalidaRegistro salida(fd, !salidaEstandar, largo);
    ResumenRegistro cuenta;
    // A new or empty file gets the header; standard output always does.
    if (salidaEstandar || largo == 0) salida.Poner(CabeceraRegistro(), SalidaRegistro::CABECERA);
    bool escribiendo = true;  // the last write went out whole
    // Puts out the held lines now; a failed write is reported when the file
    // stops taking rows and when it takes them again.
    auto escribir = [&](const std::string& marca, std::string linea, SalidaRegistro::Clase clase) {
        if (!linea.empty() && !salida.Poner(std::move(linea), clase)) ++cuenta.perdidas;
        std::string motivo;
        const long escritas = salida.Escribir(motivo);
        if (escritas >= 0) {
            cuenta.filas += escritas;
            if (!escribiendo)
                std::fprintf(errores, "kavro-cli: %s: %s written again, the %ld held data rows included\n", marca.c_str(),
                             nombre.c_str(), escritas);
            escribiendo = true;
            return;
        }
        ++cuenta.escriturasFallidas;
        if (escribiendo)
            std::fprintf(errores, "kavro-cli: %s: cannot write %s: %s; rows are held and tried again at each read\n",
                         marca.c_str(), nombre.c_str(), motivo.c_str());
        escribiendo = false;
    };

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
            if (!leida && explicar) motivo = explicar();
        }
        // A read cut short by Ctrl-C is neither a failure nor a gap.
        if (!leida && *parar) break;
        if (leida) {
            if (!enLinea) {
                std::fprintf(errores, "kavro-cli: %s: link back, logging again\n", marca.c_str());
                std::fflush(errores);
            }
            enLinea = true;
            escribir(marca, FilaRegistro(marca, m), SalidaRegistro::FILA);
            std::fflush(errores);
            continue;
        }

        ++cuenta.fallidas;
        pausa = enLinea ? r.pausaMinima : std::min(2 * pausa, r.pausaMaxima);
        if (enLinea) {
            ++cuenta.huecos;
            std::fprintf(errores, "kavro-cli: %s: read failed, link lost: %s; reopening in %g s\n", marca.c_str(),
                         motivo.c_str(), pausa);
            escribir(marca, FilaHueco(marca), SalidaRegistro::HUECO);
        } else {
            std::fprintf(errores, "kavro-cli: %s: still no link: %s; next try in %g s\n", marca.c_str(), motivo.c_str(), pausa);
        }
        std::fflush(errores);
        enLinea = false;
        abierto = false;
        proximoIntento = Reloj::now() + aDuracion(pausa);
    }
    // A last try for what is still held; what stays out is lost.
    if (!escribiendo) escribir(MarcaTiempo(std::chrono::system_clock::now()), std::string(), SalidaRegistro::FILA);
    cuenta.perdidas += salida.Retenidas();
    std::fprintf(errores, "kavro-cli: log ended: %ld rows written, %ld reads failed, %ld gaps", cuenta.filas,
                 cuenta.fallidas, cuenta.huecos);
    if (cuenta.escriturasFallidas > 0)
        std::fprintf(errores, ", %ld writes failed, %ld rows not written", cuenta.escriturasFallidas, cuenta.perdidas);
    std::fprintf(errores, "\n");
    std::fflush(errores);
    if (resumen) *resumen = cuenta;
    const bool cerrado = salidaEstandar || ::close(fd) == 0;
    return cuenta.fallidas > 0 || cuenta.escriturasFallidas > 0 || !cerrado ? 1 : 0;
}

}  // namespace kavro::cli
