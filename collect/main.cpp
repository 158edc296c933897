// kavro-collect: reads many meters on many links around the clock into a
// history file and a metrics endpoint, from one configuration file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "collect/collector.h"
#include "collect/config.h"
#include "collect/export_command.h"
#include "collect/log.h"
#include "collect/stop_request.h"
#include "platform/arguments.h"
#include "platform/ui.h"

namespace {

volatile std::sig_atomic_t parar = 0;
#ifdef SIGHUP
volatile std::sig_atomic_t recargar = 0;
extern "C" void AlRecargar(int) { recargar = 1; }
#endif

// What the link code would show the window's operator ("TCP Client: Server
// has closed connection!") goes to the log like every other line; the link's
// thread reports the failure itself, so it is a detail. No one is there to
// answer a question: the cautious answer, no (or Escape).
int AlLog(int tipo, const char* titulo, const char* mensaje) {
    kavro::collect::Anotar(kavro::collect::Nivel::Depuracion, "%s: %s", titulo, mensaje);
    return tipo == 2 ? -1 : 0;
}

const char* const AYUDA =
    "Usage: kavro-collect [--check] [--duration SECONDS] CONFIG\n"
    "       kavro-collect export --history FILE ... (see kavro-collect export --help)\n"
    "Reads the meters that CONFIG names, link by link, into a history file\n"
    "(SQLite) and, when configured, a Prometheus metrics endpoint; the format of\n"
    "CONFIG is described in the manual page (man kavro-collect) and in collect.md\n"
    "(/usr/share/doc/kavro/collect.md when installed, docs/ in the sources).\n"
    "\n"
    "  --check             check CONFIG, print a summary and exit (status 2 when bad)\n"
    "  --duration SECONDS  stop after this long (default: until SIGTERM or Ctrl-C)\n"
    "  -h, --help          this help\n"
    "  --version           the version\n"
    "\n"
    "SIGHUP reads CONFIG again: unchanged links go on, changed ones restart.\n";

}  // namespace

int main(int argc, char* argv[]) {
    using namespace kavro::collect;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // `export` writes what a history file holds (collect/export_command.h).
    if (!args.empty() && args[0] == "export") return OrdenExportar({args.begin() + 1, args.end()});
    const LineaDeOrdenes linea = Pruv_PartirArgumentos(args, {{"--check", false}, {"--duration", true}, {"--help", false}, {"--version", false}});
    if (Pruv_TieneOpcion(linea, "--help")) {
        std::fputs(AYUDA, stdout);
        return 0;
    }
    if (Pruv_TieneOpcion(linea, "--version")) {
        std::printf("%s\n", Pruv_TextoVersion("kavro-collect").c_str());
        return 0;
    }
    std::string error = linea.error;
    double duracion = 0;
    if (error.empty() && Pruv_TieneOpcion(linea, "--duration")) {
        const std::string v = Pruv_ValorOpcion(linea, "--duration");
        char* fin = nullptr;
        duracion = std::strtod(v.c_str(), &fin);
        if (v.empty() || *fin != '\0' || !(duracion > 0)) error = "bad --duration " + v + " (seconds, above 0)";
    }
    if (error.empty() && linea.palabras.size() != 1) error = "give one configuration file (see --help)";
    if (!error.empty()) {
        std::fprintf(stderr, "kavro-collect: %s\n", error.c_str());
        return 2;
    }
    ConfiguracionColector config;
    if (LeerConfiguracion(linea.palabras[0], config, error) != 1) {
        std::fprintf(stderr, "kavro-collect: %s\n", error.c_str());
        return 2;
    }
    if (Pruv_TieneOpcion(linea, "--check")) {
        std::size_t medidores = 0;
        for (const EnlaceColector& e : config.enlaces) medidores += e.medidores.size();
        std::printf("%s: good: %zu links, %zu meters, history %s%s%s\n", linea.palabras[0].c_str(), config.enlaces.size(),
                    medidores, config.historial.c_str(), config.prometheus.empty() ? "" : ", metrics on ",
                    config.prometheus.c_str());
        for (const EnlaceColector& e : config.enlaces) {
            std::printf("  link %s: %s, every %g s:", e.nombre.c_str(), e.descripcion.c_str(), e.intervalo);
            for (const std::string& b : e.bloques) std::printf(" %s", b.c_str());
            std::printf("\n");
            for (const MedidorColector& m : e.medidores) std::printf("    unit %d: %s\n", m.unidad, m.nombre.c_str());
        }
        return 0;
    }
    UI_SetPopupHook(AlLog);
    CapturarParada(&parar);
    EntornoColector entorno;
#ifdef SIGHUP
    // SIGHUP reads the file again (collector.h says what a reload changes).
    struct sigaction sa {};
    sa.sa_handler = AlRecargar;
    sigaction(SIGHUP, &sa, nullptr);
    entorno.recargar = &recargar;
    entorno.releer = [&](ConfiguracionColector& nueva, std::string& motivo) { return LeerConfiguracion(linea.palabras[0], nueva, motivo); };
#endif
    const int salida = Colectar(config, duracion, &parar, entorno);
    // Everything is closed by now; a link's thread left hung in its driver
    // must not meet the program's static objects being torn down.
    std::fflush(nullptr);
    ParadaTerminada();
    std::_Exit(salida);
}
