// Private to the native Windows chart (ui_win32_chart*.cpp): what a "chart"
// control holds (its series, the span and value zoom shown, the marks on
// the time axis) and where its legend was last drawn, for the clicks on it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_win32_internal.h"

namespace uiwin {

struct ChartData {
    struct Series {
        std::wstring name, unit;
        std::vector<double> times, values;
        bool hidden = false;  // not drawn, not counted in its scale's range; its name grey
    };
    struct Mark {
        double time = 0.0;  // seconds since 1970
        std::wstring label;
    };
    std::vector<Series> series;
    double from = 0.0, to = 0.0;  // from >= to: all the data, following new points
    double valueZoom = 1.0;       // every value scale about its middle; 1: fitted to the values shown
    std::vector<Mark> marks;
    std::wstring caption;
    bool dragging = false;
    int dragX = 0;
    std::vector<RECT> legend;  // each series' legend entry as last painted (client pixels)
};

// The chart control `control` of `panel` with its data (made on first use), or nullptr.
Control* chartControl(int panel, int control);
// The series whose legend entry holds `at`, or -1.
int legendSeriesAt(const ChartData& d, POINT at);
// One value zoom step (factor below 1: narrower), or back to fitting (0).
void zoomValues(ChartData& d, double factor);
// The operator changed what `chart` shows: its callback gets one
// EVENT_COMMIT once the changes settle.
void chartChangedByOperator(HWND chart);

}  // namespace uiwin
