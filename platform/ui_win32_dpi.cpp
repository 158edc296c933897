// A window moved to a monitor of another DPI (WM_DPICHANGED, per-monitor
// awareness): its fonts and its controls' places are made again for the new
// DPI from what they are in 96-dpi pixels, so that it looks as it did.
#include <map>
#include <utility>
#include <vector>

#include "platform/ui_win32_internal.h"

namespace uiwin {

namespace {

// The font of `font` at `to` dpi, from its size at `from`; made once and
// kept for the run, as uiFont's are.
HFONT rescaledFont(HFONT font, int from, int to) {
    static std::map<std::pair<HFONT, int>, HFONT> made;
    auto it = made.find({font, to});
    if (it != made.end()) return it->second;
    LOGFONTW f{};
    if (GetObjectW(font, sizeof f, &f) == 0) return font;
    f.lfHeight = MulDiv(f.lfHeight, to, from);
    f.lfWidth = MulDiv(f.lfWidth, to, from);
    HFONT result = CreateFontIndirectW(&f);
    if (result == nullptr) return font;
    made[{font, to}] = result;
    return result;
}

BOOL CALLBACK rescaleFont(HWND w, LPARAM data) {
    const auto* dpis = reinterpret_cast<const std::pair<int, int>*>(data);
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)))
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(rescaledFont(font, dpis->first, dpis->second)), FALSE);
    return TRUE;
}

struct Place {
    int panel;
    int control;
    RECT logical;
};

void collectPlaces(const Panel& panel, std::vector<Place>& places) {
    for (const auto& [id, c] : panel.controls) {
        if (c.body == nullptr) continue;
        places.push_back({panel.handle, id, controlRect(panel, c)});
        for (int page : c.pages)
            if (const Panel* p = findPanel(page)) collectPlaces(*p, places);
    }
}

}  // namespace

void relayoutForDpi(Panel& panel, int dpi) {
    const int from = dpiOf(panel.window);
    if (dpi <= 0 || dpi == from || panel.owner != 0) return;
    std::vector<Place> places;
    collectPlaces(panel, places);  // in 96-dpi pixels, at the DPI they were made for
    panel.dpi = dpi;
    const std::pair<int, int> dpis{from, dpi};
    EnumChildWindows(panel.window, rescaleFont, reinterpret_cast<LPARAM>(&dpis));
    for (const Place& place : places) {
        Panel* p = findPanel(place.panel);
        Control* c = findControl(place.panel, place.control);
        if (p == nullptr || c == nullptr) continue;
        const RECT& r = place.logical;
        setControlRect(*p, *c, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    layoutStatusLine(panel);
    InvalidateRect(panel.window, nullptr, TRUE);
}

}  // namespace uiwin
