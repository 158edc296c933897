// Memory of opening and closing screens: every screen panel is loaded,
// shown, painted, marked stale and fresh again and discarded, ROUNDS times
// (200 by default); the resident set size is reported after 10 rounds and
// after the last. Opening and closing a screen must not leave anything
// behind: the target is at most 1 MB of growth after the first ten rounds.
//   build/bin/kavro-screens-memory-bench [ROUNDS]
// Headless (QT_QPA_PLATFORM=offscreen unless set); run from any folder, the
// resource file is found beside the program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>

#include "kavro_uir.h"
#include "platform/ui.h"

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

constexpr int SCREENS[] = {PANEL_CONFIGURACION, PANEL_DEMANDA,   PANEL_ENERGIA,        PANEL_ESTADO,
                           PANEL_INFO,          PANEL_MES_ANTERIOR, PANEL_MAXMIN,      PANEL_MES_ANTERIOR_2,
                           PANEL_TEMPERATURA,   PANEL_TOMADATOS,    PANEL_TENDENCIAS};

void openAndClose(int resource) {
    const int panel = LoadPanel(0, "KAVRO.uir", resource);
    if (panel <= 0) {
        std::fprintf(stderr, "panel %d: %s\n", resource, UI_LastError());
        std::exit(1);
    }
    DisplayPanel(panel);
    ProcessSystemEvents();
    SetPanelAttribute(panel, ATTR_READINGS_STALE, 1);
    ProcessSystemEvents();
    SetPanelAttribute(panel, ATTR_READINGS_STALE, 0);
    ProcessSystemEvents();
    DiscardPanel(panel);
    ProcessSystemEvents();
    // Discarded widgets go at the event loop's next turn; the program runs
    // inside its loop, this bench outside any, so it lets them go here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The headless platform says on every window that it cannot raise it.
    setenv("QT_LOGGING_RULES", "default.warning=false", 0);
    const int rounds = argc > 1 ? std::max(11, std::atoi(argv[1])) : 200;
    if (InitUserInterface(argc, argv) == 0) return 1;
    const double start = residentMegabytes();
    double afterTen = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (int resource : SCREENS) openAndClose(resource);
        if (round == 10) afterTen = residentMegabytes();
    }
    const double end = residentMegabytes();
    std::printf("screens opened and closed: %zu each, %d rounds\n", std::size(SCREENS), rounds);
    std::printf("RSS at start %.1f MB, after 10 rounds %.1f MB, after %d rounds %.1f MB\n", start, afterTen, rounds, end);
    std::printf("growth after the first ten rounds: %.2f MB (target <= 1 MB): %s\n", end - afterTen,
                end - afterTen <= 1.0 ? "met" : "NOT MET");
    return end - afterTen <= 1.0 ? 0 : 2;
}
