// The status line of a panel window in the native Windows interface: a lamp
// and a line of text in a strip below the panel's area; the window grows by
// the strip, and the text wraps to the area's width.
#include "platform/ui_win32_internal.h"

namespace {

// Adds a strip with an icon and a text to the foot of a top-level panel's window, and sets and
// reads what it shows. UI_AddStatusLine has to come first: it makes the two child windows, grows
// the window and places them. Until then setting and reading return -1.
constexpr int kLampSize = 16;
constexpr int kStripHeight = 40;  // two lines of text

uiwin::Panel* windowWithStatusLine(int panel) {
    uiwin::Panel* p = uiwin::findPanel(panel);
    return p != nullptr && p->owner == 0 && p->statusText != nullptr ? p : nullptr;
}

}  // namespace

namespace uiwin {

void layoutStatusLine(Panel& p) {
    if (p.statusText == nullptr) return;
    RECT client{};
    GetClientRect(p.window, &client);
    const int dpi = dpiOf(p.window);
    // Measured up from the bottom of the client area. In a strip 40 high the text starts 4 down
    // and is 34 high, which leaves 2 below it; it starts at 28 and is 34 narrower than the window,
    // which leaves 6 at the right.
    const int top = client.bottom - scaled(p.statusHeight, dpi);
    MoveWindow(p.statusLamp, scaled(6, dpi), top + scaled(4, dpi), scaled(kLampSize, dpi), scaled(kLampSize, dpi), TRUE);
    MoveWindow(p.statusText, scaled(6 + kLampSize + 6, dpi), top + scaled(4, dpi),
               client.right - scaled(6 + kLampSize + 12, dpi), scaled(p.statusHeight - 6, dpi), TRUE);
}

}  // namespace uiwin

using namespace uiwin;

int UI_AddStatusLine(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr || p->owner != 0 || p->window == nullptr) return -1;
    if (p->statusText != nullptr) return 0;
    // Set before fitWindowToArea, which adds it to the height of the area.
    p->statusHeight = kStripHeight;
    p->statusLamp = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL, 0, 0, 16,
                                    16, p->window, nullptr, instance(), nullptr);
    p->statusText = CreateWindowExW(WS_EX_STATICEDGE, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFT, 0,
                                    0, 16, 16, p->window, nullptr, instance(), nullptr);
    SendMessageW(p->statusText, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont(dpiOf(p->window))), TRUE);
    fitWindowToArea(*p);
    layoutStatusLine(*p);
    return 0;
}

int UI_SetStatusLine(int panel, const char* lampFile, const char* text) {
    Panel* p = windowWithStatusLine(panel);
    if (p == nullptr) return -1;
    const std::wstring shown = fromCp1252(text);
    // Unchanged text is not written again, which spares a repaint when the same status is set
    // repeatedly.
    if (windowText(p->statusText) != shown) SetWindowTextW(p->statusText, shown.c_str());
    const std::wstring file = fromCp1252(lampFile);
    // The icon is looked up only when the file name changes; an empty name clears the lamp.
    if (p->statusLampFile != file) {
        p->statusLampFile = file;
        HICON icon = file.empty() ? nullptr : sharedIcon(file, scaled(kLampSize, dpiOf(p->window)));
        SendMessageW(p->statusLamp, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    return 0;
}

int UI_GetStatusLine(int panel, char* text, std::size_t size) {
    Panel* p = windowWithStatusLine(panel);
    if (p == nullptr) return -1;
    copyOut(toCp1252(windowText(p->statusText)), text, size);
    return 0;
}
