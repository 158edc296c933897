// CPU of the program at rest with every window open and the Trends window
// plotting a day of one-second reads of 34 series (the voltage and the
// current of circuits 1-33) taken from a history file, reading stopped:
// the process's CPU time over a quiet interval, as a share of one core.
// The target is at most 0.5 % of a core: a window that shows what it holds
// does nothing until something changes.
//   build/bin/kavro-trends-idle-bench [SECONDS]   (10 by default)
// Measured over 10 s on the 2-core development machine (other builds
// running beside it): 32.2 % of a core while every setting of the chart's
// axes laid it out again and the new layout asked for a new drawing, without
// end; 0.20 % once the chart redraws only when its data, its span or its
// plot width change.
// Headless (QT_QPA_PLATFORM=offscreen unless set). The history file is
// written once into a temporary folder, which is removed at the end.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "history/history_db.h"
#include "history/history_internal.h"
#include "history/history_store.h"
#include "meter/quantities.h"
#include "kavro_uir.h"
#include "lang/language_file.h"
#include "platform/ui.h"
#include "screens/trends_screen.h"

namespace {

constexpr std::int64_t DIA_MS = 86'400'000;
constexpr std::int64_t T0_MS = 1'750'000'000'000;

// A day of reads, 34 values each. The history store writes one read per
// transaction, as the collector does; a day of them is written here in a
// few, through the history's own writer.
bool escribirDia(const std::string& ruta) {
    Historial* h = nullptr;
    int medidor = 0;
    if (Historial_Abrir(ruta.c_str(), false, &h) != HISTORIAL_OK ||
        Historial_Medidor(h, "Bench", "tcp", 1, &medidor) != HISTORIAL_OK) {
        Historial_Cerrar(h);
        return false;
    }
    using namespace kavro::historial;
    sqlite3* db = Historial_Db(h);
    bool ok = Ejecutar(db, "PRAGMA synchronous=OFF") && Ejecutar(db, "BEGIN");
    std::vector<SerieClave> series;
    for (int c = 0; c <= 33; ++c) series.push_back({c == 0 ? MAGNITUD_TENSION : MAGNITUD_CORRIENTE, c});
    const std::vector<int> resultados(series.size(), 1);
    std::vector<double> valores(series.size());
    for (std::int64_t t = 0; ok && t < DIA_MS; t += 1000) {
        for (int c = 0; c <= 33; ++c)
            valores[static_cast<std::size_t>(c)] =
                (c == 0 ? 230.0 : c) + 3.0 * std::sin(static_cast<double>(t) / (4e5 + 37e3 * c));
        ok = GuardarLectura(h, medidor, T0_MS + t, series, valores, resultados) == SQLITE_OK;
    }
    ok = Ejecutar(db, "COMMIT") && ok;
    Historial_Cerrar(h);
    return ok;
}

std::string rutaHistorial;
int elegirHistorial(int, const char*, char* ruta, std::size_t tam) {
    std::snprintf(ruta, tam, "%s", rutaHistorial.c_str());
    return 1;
}

void pulsar(int panel, int control) {
    if (auto* b = static_cast<QAbstractButton*>(UI_WidgetOf(panel, control))) b->click();
    ProcessSystemEvents();
}

// CPU time of this process (user and system), in seconds.
double cpu() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (f == nullptr) return 0.0;
    char linea[1024] = "";
    const bool leida = std::fgets(linea, sizeof linea, f) != nullptr;
    std::fclose(f);
    const char* p = leida ? std::strrchr(linea, ')') : nullptr;
    unsigned long utime = 0, stime = 0;
    if (p == nullptr || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0.0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void esperar(int ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

constexpr int OTRAS_VENTANAS[] = {PANEL_PRINCIPAL,   PANEL_CONFIGURACION, PANEL_DEMANDA,       PANEL_ENERGIA,
                                  PANEL_ESTADO,      PANEL_INFO,          PANEL_MES_ANTERIOR,  PANEL_MAXMIN,
                                  PANEL_MES_ANTERIOR_2, PANEL_TEMPERATURA, PANEL_TOMADATOS};

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_LOGGING_RULES", "default.warning=false", 0);
    const int segundos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (InitUserInterface(argc, argv) == 0) return 1;
    char** textos = nullptr;
    if (Pruv_ConstruirTablaIdioma(2, &textos) != 1) return 1;  // English, from the language file beside the program
    Pruv_PonerTablaEnVigor(textos, 2);
    QTemporaryDir carpeta;
    rutaHistorial = QDir(carpeta.path()).filePath("day.sqlite").toStdString();
    if (!carpeta.isValid() || !escribirDia(rutaHistorial)) {
        std::fprintf(stderr, "cannot write the history file\n");
        return 1;
    }
    for (int recurso : OTRAS_VENTANAS) {
        const int panel = LoadPanel(0, "KAVRO.uir", recurso);
        if (panel <= 0) {
            std::fprintf(stderr, "panel %d: %s\n", recurso, UI_LastError());
            return 1;
        }
        DisplayPanel(panel);
    }
    KAVRO_TENDENCIAS(0, 0, nullptr, 0);
    const int tend = Panel_Tendencias;
    if (tend <= 0) return 1;
    UI_SetFileSelectHook(elegirHistorial);
    pulsar(tend, TENDENCIAS_ABRIR);
    SetCtrlVal(tend, TENDENCIAS_TENSION, 1);
    SetCtrlVal(tend, TENDENCIAS_CORRIENTE, 1);
    SetCtrlVal(tend, TENDENCIAS_CIRCUITOS, "1-33");
    const auto inicio = std::chrono::steady_clock::now();
    pulsar(tend, TENDENCIAS_MOSTRAR);
    esperar(1000);  // the first drawing and the layout settle
    const double carga = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

    const double cpu0 = cpu();
    const auto t0 = std::chrono::steady_clock::now();
    esperar(segundos * 1000);
    const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double usado = cpu() - cpu0;
    const double porcentaje = 100.0 * usado / pared;
    std::printf("windows open: %zu and Trends; Trends shows 34 series x 86400 points, reading stopped\n",
                std::size(OTRAS_VENTANAS));
    std::printf("period shown and settled in %.1f s\n", carga);
    std::printf("CPU at rest over %.1f s: %.3f s = %.2f %% of a core (target <= 0.5 %%): %s\n", pared, usado,
                porcentaje, porcentaje <= 0.5 ? "met" : "NOT MET");
    UI_SetFileSelectHook(nullptr);
    return porcentaje <= 0.5 ? 0 : 2;
}
