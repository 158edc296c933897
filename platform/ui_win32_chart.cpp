// The "chart" control (platform/ui.h, Charts) of the native Windows
// interface, drawn with GDI: series of values over time, a time axis, one
// value scale per unit, a legend whose names hide and show their series when
// clicked, dashed marks on the time axis; the mouse wheel zooms in time
// around the pointer (with Ctrl: the values about their middle), a drag
// pans, a double click (or Home) shows all the data again, fitted, following
// new points. Each series is drawn with at most the minimum and maximum of
// its points in each pixel column; a NaN value breaks the line.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/ui_win32_chart_data.h"

namespace uiwin {

namespace {

constexpr wchar_t kChartClass[] = L"KavroChart";
// A series takes its colour from its position in the list, `k % 8`, so hiding one leaves the
// others' colours alone and a ninth series gets the first colour again. The 8 in drawChart has to
// match the number of entries here.
constexpr COLORREF kColours[] = {RGB(0x1F, 0x77, 0xB4), RGB(0xD6, 0x27, 0x28), RGB(0x2C, 0xA0, 0x2C),
                                 RGB(0xFF, 0x7F, 0x0E), RGB(0x94, 0x67, 0xBD), RGB(0x8C, 0x56, 0x4B),
                                 RGB(0xE3, 0x77, 0xC2), RGB(0x7F, 0x7F, 0x7F)};
constexpr COLORREF kHidden = RGB(0xB4, 0xB4, 0xB4);  // a hidden series' legend entry
constexpr COLORREF kMarkColour = RGB(0x6E, 0x6E, 0x6E);
// Ticks of the timer that commits the operator's changes once they settle.
constexpr UINT_PTR kCommitTimer = 1;
constexpr UINT kCommitDelayMs = 60;

// Null when the window has no control, or its control has no chart data yet; chartProc tests for
// this before it touches the data.
ChartData* dataOf(HWND w) {
    int panel = 0;
    Control* c = controlOfWindow(w, &panel);
    return c != nullptr && c->chart ? c->chart.get() : nullptr;
}

// Gives the time range to show. A stored range counts only when from < to; anything else, such as
// 0 and 0, means "fit the data", which is how the view follows new points. Hidden series count in
// the fit too. Taking front() and back() as the extremes relies on the times being sorted, which
// UI_ChartAppend ensures.
void span(const ChartData& d, double& from, double& to) {
    if (d.from < d.to) {
        from = d.from;
        to = d.to;
        return;
    }
    from = std::numeric_limits<double>::infinity();
    to = -from;
    for (const auto& s : d.series)
        if (!s.times.empty()) {
            from = std::min(from, s.times.front());
            to = std::max(to, s.times.back());
        }
    // Reached with no points, or with all of them at one moment. One point at 1000 gives 940 to
    // 1001; no points at all leave `from` infinite, and the range is then the minute up to the
    // present. Either way the callers can divide by to - from.
    if (!(from < to)) {
        const double now = std::isfinite(from) ? from : static_cast<double>(std::time(nullptr));
        from = now - 60.0;
        to = now + 1.0;
    }
}

std::wstring clockText(double t, bool withDate) {
    // Rounded down, so a label names the second already begun: 12.9 is shown as second 12.
    const std::time_t whole = static_cast<std::time_t>(std::floor(t));
    std::tm local{};
    localtime_s(&local, &whole);
    wchar_t text[32];
    wcsftime(text, 32, withDate ? L"%Y-%m-%d %H:%M" : L"%H:%M:%S", &local);
    return text;
}

// The alignment stays set in the device context, so it is passed with each text rather than left
// over from the previous one.
void textAt(HDC dc, int x, int y, const std::wstring& s, UINT align) {
    SetTextAlign(dc, align);
    TextOutW(dc, x, y, s.c_str(), static_cast<int>(s.size()));
}

}  // namespace

// Draws the chart into `area` of dc; the caption above it when asked
// (exports); each series' legend entry into *legend when given.
void drawChart(HDC dc, RECT area, const ChartData& d, int dpi, bool withCaption, std::vector<RECT>* legend = nullptr) {
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The caller's font has to be selected back on both ways out of this function, the early
    // return included.
    HGDIOBJ oldFont = SelectObject(dc, uiFont(dpi));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int line = metrics.tmHeight;
    int top = area.top + scaled(6, dpi);
    if (withCaption && !d.caption.empty()) {
        std::size_t start = 0;
        // Splits the caption at line breaks. For "a\nb" the first pass draws "a" and moves start
        // to 2; the second finds no further break, draws the rest and leaves the loop.
        while (start <= d.caption.size()) {
            const std::size_t end = d.caption.find(L'\n', start);
            textAt(dc, area.left + scaled(8, dpi), top, d.caption.substr(start, end - start), TA_LEFT | TA_TOP);
            top += line;
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
    }
    // The legend, one row.
    int x = area.left + scaled(8, dpi);
    // Entry k of the legend must describe series k, since legendSeriesAt turns the position
    // straight into a series number. Hidden series therefore get a rectangle too, which is also
    // what lets a click bring them back.
    if (legend != nullptr) legend->clear();
    for (std::size_t k = 0; k < d.series.size(); ++k) {
        const bool hidden = d.series[k].hidden;
        HBRUSH swatch = CreateSolidBrush(hidden ? kHidden : kColours[k % 8]);
        RECT box{x, top + line / 4, x + line / 2, top + line / 4 + line / 2};
        FillRect(dc, &box, swatch);
        DeleteObject(swatch);
        const std::wstring name = d.series[k].name + (d.series[k].unit.empty() ? L"" : L" (" + d.series[k].unit + L")");
        SetTextColor(dc, hidden ? kHidden : RGB(0x20, 0x20, 0x20));
        textAt(dc, x + line, top, name, TA_LEFT | TA_TOP);
        SIZE s{};
        GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &s);
        if (legend != nullptr) legend->push_back(RECT{x, top, x + line + s.cx, top + line});
        x += line + s.cx + scaled(16, dpi);
    }
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    // Below the legend, a row for the units over their scales, and half a
    // line more for the top value's label, centred on the plot's edge.
    top += 2 * line + line / 2 + scaled(4, dpi);
    // The units, each with its own scale: the first on the left, the others on the right.
    std::vector<std::wstring> units;
    // Units are kept in order of first appearance, and hidden series count, so hiding a series
    // does not move the scales or change the plot's width.
    for (const auto& s : d.series)
        if (std::find(units.begin(), units.end(), s.unit) == units.end()) units.push_back(s.unit);
    const int scaleWidth = scaled(64, dpi);
    // One scale's width is kept free on the left, and one on the right for each unit after the
    // first: three units reserve two there. The max with 1 keeps the unsigned subtraction from
    // wrapping round when there are no series.
    RECT plot{area.left + scaleWidth, top, area.right - scaleWidth * static_cast<int>(std::max<std::size_t>(1, units.size()) - 1) - scaled(12, dpi),
              area.bottom - line - scaled(10, dpi)};
    // Too small to plot. The legend rectangles are already stored, so its names can still be
    // clicked, and no pen has been created yet that would need deleting.
    if (plot.right - plot.left < 20 || plot.bottom - plot.top < 20) {
        SelectObject(dc, oldFont);
        return;
    }
    double from = 0, to = 0;
    span(d, from, to);
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(0xDD, 0xDD, 0xDD));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    Rectangle(dc, plot.left, plot.top, plot.right, plot.bottom);
    const int width = plot.right - plot.left, height = plot.bottom - plot.top;
    for (int i = 0; i <= 4; ++i) {
        const int gx = plot.left + width * i / 4;
        MoveToEx(dc, gx, plot.top, nullptr);
        LineTo(dc, gx, plot.bottom);
        // The first and last labels are aligned inwards so that they stay within the plot's width;
        // the date appears once the range exceeds a day, 86400 seconds.
        textAt(dc, gx, plot.bottom + scaled(3, dpi), clockText(from + (to - from) * i / 4, to - from > 86400.0),
               (i == 0 ? TA_LEFT : i == 4 ? TA_RIGHT : TA_CENTER) | TA_TOP);
        const int gy = plot.top + height * i / 4;
        MoveToEx(dc, plot.left, gy, nullptr);
        LineTo(dc, plot.right, gy);
    }
    SelectObject(dc, oldPen);
    DeleteObject(grid);
    // Each unit is done in one pass: find its scale, write its labels, then draw its series with
    // that same scale.
    for (std::size_t u = 0; u < units.size(); ++u) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto& s : d.series) {
            if (s.unit != units[u] || s.hidden) continue;
            // Only visible series and finite values within the shown time count, so the scale
            // adapts again when the user pans, zooms in time or hides a series.
            for (std::size_t i = 0; i < s.times.size(); ++i)
                if (s.times[i] >= from && s.times[i] <= to && std::isfinite(s.values[i])) {
                    lo = std::min(lo, s.values[i]);
                    hi = std::max(hi, s.values[i]);
                }
        }
        // With nothing to measure, lo is still +infinity and hi -infinity; 0 to 1 stands in for
        // them.
        if (!(lo <= hi)) lo = 0, hi = 1;
        // A flat series would make hi - lo zero, and yOf divides by it. A constant 5 becomes 4.5
        // to 5.5, and 4.45 to 5.55 with the margin.
        if (hi - lo < 1e-9) lo -= 0.5, hi += 0.5;
        const double margin = (hi - lo) * 0.05;
        lo -= margin;
        hi += margin;
        // The zoom scales the fitted range about its middle: -5 to 105 at 0.8 has middle 50 and
        // half 44, so it shows 6 to 94. Values outside that are cut off by the clip region.
        if (d.valueZoom != 1.0) {
            const double middle = (lo + hi) / 2, half = (hi - lo) / 2 * d.valueZoom;
            lo = middle - half;
            hi = middle + half;
        }
        const int sx = u == 0 ? plot.left - scaled(4, dpi) : plot.right + scaled(4, dpi) + scaleWidth * static_cast<int>(u - 1);
        const UINT align = u == 0 ? TA_RIGHT : TA_LEFT;
        // Labels run from hi at the top to lo at the bottom, each raised by half a line to sit
        // centred on its grid line.
        for (int i = 0; i <= 4; ++i)
            textAt(dc, sx, plot.top + height * i / 4 - line / 2, formatNumber(hi - (hi - lo) * i / 4, 2), align | TA_TOP);
        textAt(dc, sx, plot.top - line - line / 2 - scaled(2, dpi), units[u], align | TA_TOP);
        for (std::size_t k = 0; k < d.series.size(); ++k) {
            const auto& s = d.series[k];
            if (s.unit != units[u] || s.hidden) continue;
            HPEN pen = CreatePen(PS_SOLID, std::max(1, scaled(1, dpi)), kColours[k % 8]);
            HGDIOBJ old = SelectObject(dc, pen);
            // Needed because zoomed values can fall outside the plot. The clip is removed after
            // each series, or the next unit's labels, which lie outside the plot, would be cut
            // away.
            HRGN clip = CreateRectRgn(plot.left, plot.top, plot.right, plot.bottom);
            SelectClipRgn(dc, clip);
            // Screen y grows downwards, so lo lands on plot.bottom and hi on plot.top.
            const auto yOf = [&](double v) { return plot.bottom - static_cast<int>(std::lround((v - lo) / (hi - lo) * height)); };
            // One column at a time: its first, lowest, highest and last point.
            bool pen_down = false;
            // The smallest int means that no column is waiting to be drawn.
            int column = std::numeric_limits<int>::min();
            double cmin = 0, cmax = 0, last = 0;
            // Draws the waiting column: to its lowest value, up to its highest, then to its last,
            // so that the line to the next column starts where the data left off. Values 3, 9, 1,
            // 4 in one column give strokes to 1, 9 and 4. Without pen_down it moves to the start
            // instead of joining it to what came before.
            const auto flush = [&] {
                if (column == std::numeric_limits<int>::min()) return;
                const int cx = plot.left + column;
                if (pen_down) LineTo(dc, cx, yOf(cmin)); else MoveToEx(dc, cx, yOf(cmin), nullptr);
                LineTo(dc, cx, yOf(cmax));
                LineTo(dc, cx, yOf(last));
                pen_down = true;
            };
            // Sorted times bring the columns in order from left to right, so a single waiting
            // column is enough and memory does not grow with the number of points.
            for (std::size_t i = 0; i < s.times.size(); ++i) {
                const double t = s.times[i];
                if (t < from || t > to) continue;
                const double v = s.values[i];
                if (!std::isfinite(v)) {  // a gap
                    // The column before the gap must be drawn first, or its points would be lost;
                    // clearing pen_down then makes the line start afresh after the gap.
                    flush();
                    column = std::numeric_limits<int>::min();
                    pen_down = false;
                    continue;
                }
                // With a range of 0 to 100 and a width of 500, time 50.3 falls in column 251.
                const int col = static_cast<int>((t - from) / (to - from) * width);
                if (col != column) {
                    flush();
                    column = col;
                    cmin = cmax = v;
                } else {
                    cmin = std::min(cmin, v);
                    cmax = std::max(cmax, v);
                }
                last = v;
            }
            // No later point follows to push out the last column, so it is drawn here.
            flush();
            SelectClipRgn(dc, nullptr);
            DeleteObject(clip);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
    // Marked moments: a dashed line across the plot, its label at the top.
    HPEN dashed = CreatePen(PS_DASH, 1, kMarkColour);
    HGDIOBJ old = SelectObject(dc, dashed);
    HRGN clip = CreateRectRgn(plot.left, plot.top, plot.right, plot.bottom);
    SelectClipRgn(dc, clip);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kMarkColour);
    for (const auto& m : d.marks) {
        if (m.time < from || m.time > to) continue;
        // width - 1 keeps a mark exactly at `to` inside the clip region, which excludes its right
        // edge.
        const int mx = plot.left + static_cast<int>(std::lround((m.time - from) / (to - from) * (width - 1)));
        MoveToEx(dc, mx, plot.top, nullptr);
        LineTo(dc, mx, plot.bottom);
        textAt(dc, mx + scaled(3, dpi), plot.top + scaled(2, dpi), m.label, TA_LEFT | TA_TOP);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SelectObject(dc, old);
    DeleteObject(dashed);
    SelectObject(dc, oldFont);
}

// Tests against the rectangles stored by the last paint. Both sizes are checked because a series
// may have been added since then. Returns -1 when no name is hit.
int legendSeriesAt(const ChartData& d, POINT at) {
    for (std::size_t k = 0; k < d.legend.size() && k < d.series.size(); ++k)
        if (PtInRect(&d.legend[k], at)) return static_cast<int>(k);
    return -1;
}

// Setting a timer that is already running restarts it, so a whole drag or a run of wheel steps
// ends in one commit, 60 ms after the last change. The UI_ functions below do not call this:
// changes made by the program send no commit.
void chartChangedByOperator(HWND chart) { SetTimer(chart, kCommitTimer, kCommitDelayMs, nullptr); }

namespace {

// A click at lParam on a series' legend entry hides it, or shows it again;
// false when the click is elsewhere.
bool legendClick(HWND w, ChartData& d, LPARAM lParam) {
    // Coordinates are signed 16-bit values; without the casts to short a negative one would turn
    // into a large positive one.
    const int k = legendSeriesAt(d, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    if (k < 0) return false;
    d.series[static_cast<std::size_t>(k)].hidden = !d.series[static_cast<std::size_t>(k)].hidden;
    InvalidateRect(w, nullptr, FALSE);
    chartChangedByOperator(w);
    return true;
}

LRESULT CALLBACK chartProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    ChartData* d = dataOf(w);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        RECT r{};
        GetClientRect(w, &r);
        // Drawn off screen, then copied: no flicker at every new point.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Passing the legend here refreshes the click rectangles at each paint, in client
        // coordinates, as the mouse messages for clicks use them.
        if (d != nullptr) drawChart(memory, r, *d, dpiOf(w), false, &d->legend);
        else FillRect(memory, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
        // A bitmap must be out of the device context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(w, &paint);
        return 0;
    }
    // Reports the background as erased: WM_PAINT covers the whole client area itself, and erasing
    // first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_TIMER:
        if (wParam == kCommitTimer) {
            // Windows timers repeat until killed; this makes it a single commit for each settled
            // change.
            KillTimer(w, kCommitTimer);
            int panel = 0;
            const Control* c = controlOfWindow(w, &panel);
            if (c == nullptr) return 0;
            const int control = c->id;
            // While events are held the commit is put off. The lambda copies the two numbers and
            // not the Control pointer, so it does not depend on that object still existing when it
            // runs.
            if (holdingEvents()) defer([panel, control] { deliverCtrl(panel, control, EVENT_COMMIT); });
            else deliverCtrl(panel, control, EVENT_COMMIT);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // On the legend: a second click on the name, not a reset.
        if (d != nullptr && !legendClick(w, *d, lParam)) {
            // Equal ends make span fit the data again.
            d->from = d->to = 0.0;
            zoomValues(*d, 0.0);
            InvalidateRect(w, nullptr, FALSE);
            chartChangedByOperator(w);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_HOME && d != nullptr) {
            d->from = d->to = 0.0;
            zoomValues(*d, 0.0);
            InvalidateRect(w, nullptr, FALSE);
            chartChangedByOperator(w);
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        if (d != nullptr && (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0) {
            zoomValues(*d, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 0.8 : 1.25);
            InvalidateRect(w, nullptr, FALSE);
            chartChangedByOperator(w);
        } else if (d != nullptr) {
            double from = 0, to = 0;
            // Starts from the range really shown, so zooming also works from the fitted view.
            // Storing the result fixes the range, and the chart stops following new points until
            // it is reset.
            span(*d, from, to);
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Unlike the button messages, the wheel message carries screen coordinates.
            ScreenToClient(w, &at);
            RECT r{};
            GetClientRect(w, &r);
            // The time that stays in place, taken from the pointer's share of the client width.
            // With 0 to 100 and the pointer a quarter across, the pivot is 25, and one step in
            // gives 5 to 85, where 25 is again a quarter across. The factors 0.8 and 1.25 are
            // inverses, so a step in and a step out cancel.
            const double pivot = from + (to - from) * std::clamp(static_cast<double>(at.x) / std::max<LONG>(1, r.right), 0.0, 1.0);
            const double factor = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 0.8 : 1.25;
            d->from = pivot - (pivot - from) * factor;
            d->to = pivot + (to - pivot) * factor;
            InvalidateRect(w, nullptr, FALSE);
            chartChangedByOperator(w);
        }
        return 0;
    case WM_LBUTTONDOWN:
        // Clicking a child window does not give it the keyboard by itself; the Home key needs
        // this.
        SetFocus(w);
        if (d != nullptr) {
            if (legendClick(w, *d, lParam)) return 0;
            d->dragging = true;
            d->dragX = static_cast<short>(LOWORD(lParam));
            // Capture keeps the moves and the button release coming when the pointer leaves the
            // chart during a drag.
            SetCapture(w);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (d != nullptr && d->dragging) {
            double from = 0, to = 0;
            span(*d, from, to);
            RECT r{};
            GetClientRect(w, &r);
            const int xNow = static_cast<short>(LOWORD(lParam));
            // Dragging to the right shows earlier times: 10 pixels right in a 500-pixel window
            // showing 100 seconds shifts the range by -2 seconds. dragX is then moved on, so each
            // message adds only its own step.
            const double shift = (to - from) * (d->dragX - xNow) / std::max<LONG>(1, r.right);
            d->from = from + shift;
            d->to = to + shift;
            d->dragX = xNow;
            InvalidateRect(w, nullptr, FALSE);
            chartChangedByOperator(w);
        }
        return 0;
    case WM_LBUTTONUP:
        if (d != nullptr) d->dragging = false;
        ReleaseCapture();
        return 0;
    default: break;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}


}  // namespace

// Has to run before makeChart, which creates windows of this class by name.
void registerChartClass() {
    WNDCLASSEXW chart{};
    chart.cbSize = sizeof chart;
    // CS_DBLCLKS is what makes Windows send double clicks at all; the other two repaint the whole
    // chart on a resize, since every position in it depends on the size.
    chart.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    chart.lpfnWndProc = chartProc;
    chart.hInstance = instance();
    chart.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    chart.lpszClassName = kChartClass;
    RegisterClassExW(&chart);
}

// The window is created hidden, with a placeholder size, so it has to be placed and shown
// afterwards. For a child window the menu argument carries its id.
HWND makeChart(HWND parent, int childId) {
    return CreateWindowExW(WS_EX_CLIENTEDGE, kChartClass, L"", WS_CHILD | WS_TABSTOP, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), instance(), nullptr);
}

}  // namespace uiwin

// Null for an unknown control or one of another kind. Otherwise the chart data is created on first
// use, so callers may use c->chart without testing it.
uiwin::Control* uiwin::chartControl(int panel, int control) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Chart) return nullptr;
    if (!c->chart) c->chart = std::make_shared<ChartData>();
    return c;
}

using namespace uiwin;

namespace {
// Only marks the window for repainting; several changes in a row can be served by one later
// WM_PAINT.
void redraw(const Control& c) { InvalidateRect(c.body, nullptr, FALSE); }
}  // namespace

// Draws the chart afresh, caption included, into a new bitmap that the caller owns and must delete
// with DeleteObject. Null when the control is not a chart or has no window.
HBITMAP uiwin::chartBitmap(int panel, int control) {
    Control* c = chartControl(panel, control);
    if (c == nullptr || c->body == nullptr) return nullptr;
    RECT shown{};
    GetClientRect(c->body, &shown);
    const int dpi = dpiOf(c->body);
    // One line more than there are line breaks: "a\nb" counts as 2, and no caption as 0.
    int lines = c->chart->caption.empty() ? 0 : 1;
    for (wchar_t ch : c->chart->caption)
        if (ch == L'\n') ++lines;
    const int width = std::max<LONG>(200, shown.right);
    const int height = std::max<LONG>(150, shown.bottom) + scaled(lines * 18, dpi);  // room for the caption
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made to match the screen: a new memory context holds a monochrome bitmap, and one made to
    // match that would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // No legend is passed, so the window's click rectangles keep matching what is on screen.
    drawChart(memory, RECT{0, 0, width, height}, *c->chart, dpi, true);
    SelectObject(memory, old);
    DeleteDC(memory);
    return bitmap;
}

// Removes series and marks but keeps the caption, the time range and the value zoom. Series
// numbers start from 0 again, and emptying the legend keeps clicks from hitting old names before
// the next paint.
int UI_ChartClear(int panel, int control) {
    Control* c = chartControl(panel, control);
    if (c == nullptr) return -1;
    c->chart->series.clear();
    c->chart->marks.clear();
    c->chart->legend.clear();
    redraw(*c);
    return 0;
}

// Returns the new series' position, the number UI_ChartAppend expects; it holds until
// UI_ChartClear.
int UI_ChartAddSeries(int panel, int control, const char* name, const char* unit) {
    Control* c = chartControl(panel, control);
    if (c == nullptr) return -1;
    c->chart->series.push_back({fromCp1252(name), fromCp1252(unit), {}, {}, false});
    redraw(*c);
    return static_cast<int>(c->chart->series.size()) - 1;
}

// Everything is checked before anything changes, so a -1 leaves the series as it was. Null arrays
// are accepted when count is 0.
int UI_ChartAppend(int panel, int control, int series, const double* times, const double* values, int count) {
    Control* c = chartControl(panel, control);
    if (c == nullptr || series < 0 || series >= static_cast<int>(c->chart->series.size()) || count < 0 ||
        (count > 0 && (times == nullptr || values == nullptr)))
        return -1;
    auto& s = c->chart->series[static_cast<std::size_t>(series)];
    for (int i = 0; i < count; ++i) {
        // Kept in time order: a point older than the last goes to its place.
        const auto at = std::upper_bound(s.times.begin(), s.times.end(), times[i]);
        const auto index = at - s.times.begin();
        s.times.insert(at, times[i]);
        s.values.insert(s.values.begin() + index, values[i]);
    }
    redraw(*c);
    return 0;
}

int UI_ChartDropBefore(int panel, int control, double time) {
    Control* c = chartControl(panel, control);
    if (c == nullptr) return -1;
    for (auto& s : c->chart->series) {
        // A point exactly at `time` stays: with times 1, 2, 3 and time 2 only the first is
        // dropped. Both lists lose the same number of entries, so they stay paired, and an emptied
        // series keeps its number.
        const auto keep = std::lower_bound(s.times.begin(), s.times.end(), time) - s.times.begin();
        s.times.erase(s.times.begin(), s.times.begin() + keep);
        s.values.erase(s.values.begin(), s.values.begin() + keep);
    }
    redraw(*c);
    return 0;
}

// Passing from >= to, such as 0 and 0, returns the chart to fitting its data.
int UI_ChartSetTimeRange(int panel, int control, double from, double to) {
    Control* c = chartControl(panel, control);
    if (c == nullptr) return -1;
    c->chart->from = from;
    c->chart->to = to;
    redraw(*c);
    return 0;
}

int UI_ChartGetTimeRange(int panel, int control, double* from, double* to) {
    Control* c = chartControl(panel, control);
    if (c == nullptr || from == nullptr || to == nullptr) return -1;
    // Returns the range on display, also when it is fitted to the data and none is stored.
    span(*c->chart, *from, *to);
    return 0;
}

int UI_ChartSetCaption(int panel, int control, const char* caption) {
    Control* c = chartControl(panel, control);
    if (c == nullptr) return -1;
    // No repaint is needed, since the window draws without the caption; it appears in chartBitmap.
    c->chart->caption = fromCp1252(caption);
    return 0;
}
