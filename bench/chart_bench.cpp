// Frame time of the chart control with a day of one-second reads of 33
// circuits (33 series x 86 400 points): loading the points, then frames of
// zooming and panning (the time span changes, the chart reduces the points
// again and draws), as an operator exploring the day would cause.
//   build/bin/kavro-chart-bench [frames]
// Runs headless (QT_QPA_PLATFORM=offscreen) unless a display platform is set.
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace {

using Reloj = std::chrono::steady_clock;

double ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (InitUserInterface(argc, argv) != 1) return 1;
    constexpr int SERIES = 33, PUNTOS = 86400;
    const int panel = NewPanel(0, "Chart bench", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 720, 1220);
    const int grafico = NewCtrl(panel, CTRL_CHART, "", 10, 10);
    SetCtrlAttribute(panel, grafico, ATTR_WIDTH, 1200);
    SetCtrlAttribute(panel, grafico, ATTR_HEIGHT, 700);
    DisplayPanel(panel);
    auto* vista = static_cast<QWidget*>(UI_WidgetOf(panel, grafico));

    const double t0 = 1.75e9;
    std::vector<double> t(PUNTOS), v(PUNTOS);
    for (int i = 0; i < PUNTOS; ++i) t[static_cast<std::size_t>(i)] = t0 + i;
    const auto inicioCarga = Reloj::now();
    for (int s = 0; s < SERIES; ++s) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "Current %d", s + 1);
        UI_ChartAddSeries(panel, grafico, nombre, "A");
        for (int i = 0; i < PUNTOS; ++i)
            v[static_cast<std::size_t>(i)] = (i % 600 == 0) ? NAN : 5.0 + s + 3.0 * std::sin(i / (400.0 + 37 * s));
        UI_ChartAppend(panel, grafico, s, t.data(), v.data(), PUNTOS);
    }
    ProcessSystemEvents();
    const QPixmap primera = vista->grab();
    const double carga = ms(Reloj::now() - inicioCarga);

    // Frames: zoom in step by step towards midday, then pan across it.
    std::vector<double> tiempos;
    double desde = t0, hasta = t0 + PUNTOS;
    for (int f = 0; f < frames; ++f) {
        if (f < frames / 2) {
            const double centro = t0 + PUNTOS / 2.0, mitad = (hasta - desde) / 2.0 * 0.85;
            desde = centro - mitad, hasta = centro + mitad;
        } else {
            const double paso = (hasta - desde) * 0.1;
            desde += paso, hasta += paso;
        }
        const auto inicio = Reloj::now();
        UI_ChartSetTimeRange(panel, grafico, desde, hasta);
        ProcessSystemEvents();           // the chart reduces the points again
        const QPixmap cuadro = vista->grab();  // and draws them
        tiempos.push_back(ms(Reloj::now() - inicio));
        if (cuadro.isNull()) return 1;
    }
    std::vector<double> orden = tiempos;
    std::sort(orden.begin(), orden.end());
    const double media = std::accumulate(tiempos.begin(), tiempos.end(), 0.0) / static_cast<double>(tiempos.size());
    std::printf("chart: %d series x %d points (a gap every 600), plot %dx%d px\n", SERIES, PUNTOS, vista->width(),
                vista->height());
    std::printf("load and first frame: %.0f ms\n", carga);
    std::printf("frames: %d  mean %.1f ms  median %.1f ms  95th %.1f ms  max %.1f ms\n", frames, media,
                orden[orden.size() / 2], orden[static_cast<std::size_t>(static_cast<double>(orden.size() - 1) * 0.95)],
                orden.back());
    DiscardPanel(panel);
    (void)primera;
    return 0;
}
