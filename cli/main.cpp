// kavro-cli: the meter's values without the window, for scripts, logging,
// commissioning and a quick check of a link. Failures go to standard error;
// nothing pops up.
#ifdef QT_CORE_LIB
#include <QCoreApplication>
#endif

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/block_reads.h"
#include "cli/commands.h"
#include "cli/csv_log.h"
#include "cli/errors.h"
#include "cli/link_open.h"
#include "cli/options.h"
#include "cli/output.h"
#include "link/bus_summary.h"
#include "link/link.h"
#include "platform/arguments.h"
#include "platform/ui.h"

namespace {

constexpr int SALIDA_FALLO = 1;
constexpr int SALIDA_ARGUMENTOS = 2;

volatile std::sig_atomic_t parar = 0;

extern "C" void AlInterrumpir(int) { parar = 1; }

// Ctrl-C (and for the log SIGTERM) ends the command at once: the link's
// waits are cut short, so that its summary follows within a few hundredths
// of a second even in the middle of a 10 s reply wait.
void InterrumpirConCtrlC(bool tambienSigterm, Enlace& enlace) {
    std::signal(SIGINT, AlInterrumpir);
    if (tambienSigterm) std::signal(SIGTERM, AlInterrumpir);
    enlace.cancelacion = &parar;
}

// The link's pop-ups (a server that closed the connection) say nothing the
// tool does not explain itself on standard error.
int SinVentanas(int, const char*, const char*) { return 0; }

}  // namespace

int main(int argc, char* argv[]) {
    using namespace kavro::cli;
    const Analisis a = AnalizarArgumentos(Pruv_ArgumentosDelPrograma(argc, argv));
    if (!a.error.empty()) {
        std::fprintf(stderr, "kavro-cli: %s\n", a.error.c_str());
        return SALIDA_ARGUMENTOS;
    }
    const Opciones& o = a.opciones;
    if (o.ayuda) {
        std::fputs(Ayuda(o.comando).c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%s\n", Pruv_TextoVersion("kavro-cli").c_str());
        return 0;
    }

#ifdef QT_CORE_LIB
    // The serial platform runs on the toolkit's core; no event loop is started.
    // (On Windows it is the system's own communications API.)
    QCoreApplication app(argc, argv);
#endif
    UI_SetPopupHook(SinVentanas);
    if (o.comando == Comando::Puertos) return ListarPuertos(stdout, stderr) == 1 ? 0 : SALIDA_FALLO;

    Conexion c{};
    AjustarEnlace(o, c);
    std::string error;
    // An unattended logger may start before its gateway or adapter: it opens
    // the link itself, and keeps trying, from its first read on.
    const bool registrar = o.comando == Comando::Registrar;
    if (!registrar && AbrirEnlace(o, c, error) != 1) {
        std::fprintf(stderr, "kavro-cli: %s\n", error.c_str());
        return SALIDA_FALLO;
    }

    // --trace ends with the bus summary after the frames, also at Ctrl-C.
    ResumenBus resumen;
    if (o.traza) {
        InterrumpirConCtrlC(false, *c.enlace);
        Pruv_ResumenBus_Observar(resumen, *c.enlace);
    }

    int salida = 0;
    switch (o.comando) {
    case Comando::Leer: {
        Lectura l;
        if (LeerBloqueMedidor(o.bloque, c, l) != 1) {
            std::fprintf(stderr, "kavro-cli: reading %s failed: %s\n", o.bloque.c_str(), ExplicarUltimoFallo(c).c_str());
            salida = SALIDA_FALLO;
        } else {
            const std::string texto = Formatear(l, o.formato);
            std::fwrite(texto.data(), 1, texto.size(), stdout);
        }
        break;
    }
    case Comando::Registrar: {
        InterrumpirConCtrlC(true, *c.enlace);
        Registro r{o.salida, o.intervalo, o.cuenta.value_or(0), o.duracion};
        r.enlaceAbierto = false;
        // A failed read may have left the link dead (connection closed,
        // adapter unplugged): it is closed and opened afresh.
        auto reabrir = [&](std::string& motivo) {
            CerrarEnlace(c);
            return AbrirEnlace(o, c, motivo);
        };
        auto leer = [&](Muestra& m) { return LeerConReenvio(o, c, [&] { return LeerMuestra(c, m); }); };
        salida = Registrar(r, leer, &parar, stderr, reabrir, nullptr, [&] { return ExplicarUltimoFallo(c); });
        break;
    }
    case Comando::ConfigExportar: salida = ExportarConfiguracion(o, c, stdout, stderr) == 1 ? 0 : SALIDA_FALLO; break;
    case Comando::ConfigImportar: salida = ImportarConfiguracion(o, c, stdout, stderr) == 1 ? 0 : SALIDA_FALLO; break;
    case Comando::Explorar:
        InterrumpirConCtrlC(false, *c.enlace);
        salida = ExplorarUnidades(o, c, &parar, stdout, stderr) == 1 ? 0 : SALIDA_FALLO;
        break;
    case Comando::Comprobar:
        InterrumpirConCtrlC(false, *c.enlace);
        salida = ComprobarCircuitos(o, c, &parar, stdout, stderr);
        break;
    case Comando::Doctor:
        InterrumpirConCtrlC(false, *c.enlace);
        salida = DiagnosticarBus(o, c, &parar, stdout, stderr);
        break;
    case Comando::Puertos:
    case Comando::Ninguno: break;
    }
    if (o.traza) {
        Pruv_ResumenBus_Dejar(resumen);
        std::fprintf(stderr, "bus summary:\n%s", Pruv_TextoResumenBus(resumen).c_str());
    }
    CerrarEnlace(c);
    if (std::fflush(stdout) != 0) salida = SALIDA_FALLO;
    return salida;
}
