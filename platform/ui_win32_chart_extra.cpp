// The chart functions of platform/ui.h that the native Windows chart does not
// offer yet: hiding series, value zoom and marks on the time axis. They
// answer as a chart without those abilities would: every series is shown,
// and asking for the rest fails (negative), which the callers treat as
// "not available here". The series' data stay in ui_win32_chart.cpp.
#include "platform/ui_chart_view.h"
#include "platform/ui_win32_internal.h"

using namespace uiwin;

namespace {

bool isChart(int panel, int control) {
    const Control* c = findControl(panel, control);
    return c != nullptr && c->chart != nullptr;
}

}  // namespace

int UI_ChartSetSeriesVisible(int panel, int control, int, int visible) {
    return isChart(panel, control) && visible != 0 ? 0 : -1;
}

int UI_ChartGetSeriesVisible(int panel, int control, int, int* visible) {
    if (!isChart(panel, control) || visible == nullptr) return -1;
    *visible = 1;
    return 0;
}

int UI_ChartZoomValues(int panel, int control, double factor) { return isChart(panel, control) && factor == 0 ? 0 : -1; }

int UI_ChartSetMarks(int panel, int control, const double*, const char* const*, int count) {
    return isChart(panel, control) && count == 0 ? 0 : -1;
}
