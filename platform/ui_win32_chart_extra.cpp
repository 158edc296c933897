// The functions of platform/ui_chart_view.h for the native Windows chart:
// series hidden and shown, value zoom, marks on the time axis. The chart
// draws them (ui_win32_chart.cpp); these set what it holds and draw again.
#include <algorithm>
#include <cmath>

#include "platform/ui_chart_view.h"
#include "platform/ui_win32_chart_data.h"

namespace uiwin {

// Steps multiply: from 1.0, two calls with 0.5 give 0.25. The clamp keeps repeated steps from
// reaching zero or infinity; a factor of 0 or below returns to 1.0.
void zoomValues(ChartData& d, double factor) {
    d.valueZoom = factor > 0 ? std::clamp(d.valueZoom * factor, 1e-6, 1e6) : 1.0;
}

}  // namespace uiwin

using namespace uiwin;

namespace {

// Takes a null control, so callers can pass chartControl's result unchecked. The pointer leads
// into the series vector and holds only until that vector changes.
ChartData::Series* seriesOf(Control* c, int series) {
    if (c == nullptr || series < 0 || series >= static_cast<int>(c->chart->series.size())) return nullptr;
    return &c->chart->series[static_cast<std::size_t>(series)];
}

void redraw(const Control& c) {
    // Only marks the window for a later WM_PAINT, without erasing its background first.
    if (c.body != nullptr) InvalidateRect(c.body, nullptr, FALSE);
}

}  // namespace

int UI_ChartSetSeriesVisible(int panel, int control, int series, int visible) {
    Control* c = chartControl(panel, control);
    ChartData::Series* s = seriesOf(c, series);
    // A series found also proves c non-null, which redraw(*c) relies on.
    if (s == nullptr) return -1;
    s->hidden = visible == 0;
    redraw(*c);
    return 0;
}

int UI_ChartGetSeriesVisible(int panel, int control, int series, int* visible) {
    const ChartData::Series* s = seriesOf(chartControl(panel, control), series);
    if (s == nullptr || visible == nullptr) return -1;
    *visible = s->hidden ? 0 : 1;
    return 0;
}

int UI_ChartZoomValues(int panel, int control, double factor) {
    Control* c = chartControl(panel, control);
    // NaN < 0 is false, so NaN needs its own test; zoomValues would take it as a reset.
    if (c == nullptr || factor < 0 || std::isnan(factor)) return -1;
    zoomValues(*c->chart, factor);
    redraw(*c);
    return 0;
}

int UI_ChartSetMarks(int panel, int control, const double* times, const char* const* labels, int count) {
    Control* c = chartControl(panel, control);
    // A count of 0 may come with null arrays and clears the marks.
    if (c == nullptr || count < 0 || (count > 0 && (times == nullptr || labels == nullptr))) return -1;
    std::vector<ChartData::Mark> marks;
    // A null label becomes an empty one.
    for (int i = 0; i < count; ++i) marks.push_back({times[i], fromCp1252(labels[i])});
    c->chart->marks = std::move(marks);
    redraw(*c);
    return 0;
}
