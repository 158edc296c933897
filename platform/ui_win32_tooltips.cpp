// Tooltips of controls in the native Windows interface: one tooltip window
// per panel (tab pages have their own), owned by the panel's top-level
// window so that it goes with it, and one tool per control body. The tool
// subclasses the body to see the pointer (TTF_SUBCLASS), so no message loop
// has to relay mouse messages.
#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {

namespace {

// Long enough for the longest tooltip of the resource on one screen's width;
// longer ones wrap.
constexpr int kTooltipWidth = 420;

HWND tooltipWindow(Panel& panel) {
    if (panel.tooltips != nullptr) return panel.tooltips;
    HWND owner = GetAncestor(panel.window, GA_ROOT);
    panel.tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                     instance(), nullptr);
    if (panel.tooltips != nullptr)
        SendMessageW(panel.tooltips, TTM_SETMAXTIPWIDTH, 0, scaled(kTooltipWidth, dpiOf(panel.window)));
    return panel.tooltips;
}

TTTOOLINFOW toolOf(const Panel& panel, HWND w, std::wstring& text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = panel.window;
    tool.uId = reinterpret_cast<UINT_PTR>(w);
    tool.lpszText = text.data();
    return tool;
}

}  // namespace

void setTooltip(Panel& panel, Control& c, const std::wstring& text) {
    if (c.body == nullptr) return;
    const bool had = !c.tooltip.empty();
    c.tooltip = text;
    if (!had && text.empty()) return;
    HWND tips = tooltipWindow(panel);
    if (tips == nullptr) return;
    // The arrows of a numeric field show the field's tooltip too.
    for (HWND w : {c.body, c.arrows}) {
        if (w == nullptr) continue;
        std::wstring shown = text;
        TTTOOLINFOW tool = toolOf(panel, w, shown);
        const UINT message = text.empty() ? TTM_DELTOOLW : had ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW;
        SendMessageW(tips, message, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace uiwin
