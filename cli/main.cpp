// kavro-cli: the meter's values without the window, for scripts, logging and
// a quick check of a link. Failures go to standard error; nothing pops up.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/block_reads.h"
#include "cli/csv_log.h"
#include "cli/errors.h"
#include "cli/link_open.h"
#include "cli/options.h"
#include "cli/output.h"

namespace {

constexpr int SALIDA_FALLO = 1;
constexpr int SALIDA_ARGUMENTOS = 2;

volatile std::sig_atomic_t parar = 0;

extern "C" void AlInterrumpir(int) { parar = 1; }

}  // namespace

int main(int argc, char* argv[]) {
    using namespace kavro::cli;
    const Analisis a = AnalizarArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    if (!a.error.empty()) {
        std::fprintf(stderr, "kavro-cli: %s\n", a.error.c_str());
        return SALIDA_ARGUMENTOS;
    }
    const Opciones& o = a.opciones;
    if (o.ayuda) {
        std::fputs(Ayuda(o.comando).c_str(), stdout);
        return 0;
    }

    // The serial platform runs on the toolkit's core; no event loop is started.
    QCoreApplication app(argc, argv);

    Conexion c{};
    std::string error;
    if (AbrirEnlace(o, c, error) != 1) {
        std::fprintf(stderr, "kavro-cli: %s\n", error.c_str());
        return SALIDA_FALLO;
    }

    int salida = 0;
    if (o.comando == Comando::Leer) {
        Lectura l;
        if (LeerBloqueMedidor(o.bloque, c, l) != 1) {
            std::fprintf(stderr, "kavro-cli: reading %s failed: %s\n", o.bloque.c_str(), ExplicarUltimoFallo().c_str());
            salida = SALIDA_FALLO;
        } else {
            const std::string texto = Formatear(l, o.formato);
            std::fwrite(texto.data(), 1, texto.size(), stdout);
        }
    } else {
        std::signal(SIGINT, AlInterrumpir);
        std::signal(SIGTERM, AlInterrumpir);
        const Registro r{o.salida, o.intervalo, o.cuenta.value_or(0)};
        salida = Registrar(r, [&c](Muestra& m) { return LeerMuestra(c, m); }, &parar, stderr);
    }
    CerrarEnlace(c);
    if (std::fflush(stdout) != 0) salida = SALIDA_FALLO;
    return salida;
}
