// More of the "chart" control of platform/ui.h (Charts): what the operator
// changes on it reported to its callback, series hidden from the legend,
// zoom of the value axes, and moments marked on the time axis. Same rules as
// ui.h: handles are ints, texts Windows-1252, 0 or negative results.
#pragma once

// What the operator changes on a chart (the span shown: wheel, drag, double
// click, Home; a series hidden or shown; the value zoom) reaches the chart's
// callback as one EVENT_COMMIT shortly after, however many steps it took.
// A click on a series' name in the legend hides the series, a second click
// shows it again, as UI_ChartSetSeriesVisible does: a hidden series is not
// drawn nor counted in its value axis' range, and its name is drawn grey.
int UI_ChartSetSeriesVisible(int panel, int control, int series, int visible);
int UI_ChartGetSeriesVisible(int panel, int control, int series, int* visible);
// Zoom of the value axes, each about its middle: a factor below 1 shows a
// narrower range (0.8 for one step in), above 1 a wider one; 0 returns to
// fitting the values shown, as a double click or Home does too. Ctrl and the
// mouse wheel zoom the same way.
int UI_ChartZoomValues(int panel, int control, double factor);
// Moments marked on the time axis: a dashed vertical line with a label
// (Windows-1252) each; replaces the marks given before, count 0 removes them.
// UI_ChartClear removes them too.
int UI_ChartSetMarks(int panel, int control, const double* times, const char* const* labels, int count);
