// The native Windows user interface: start (common controls, per-monitor DPI
// awareness), the handle registry, text conversion, fonts, event delivery to
// callbacks, the event loop and the message pop-ups.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/text.h"
#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {
namespace {

std::map<int, std::unique_ptr<Panel>> panels;
std::map<int, std::unique_ptr<MenuBar>> menuBars;
int lastPanelHandle = 0;  // handles are never reused within a run
int lastMenuBarHandle = 0;
HINSTANCE hinstance = nullptr;
HWND hiddenWindow = nullptr;

// Running RunUserInterface loops, innermost last.
struct Loop {
    bool done = false;
    int value = 0;
};
std::vector<Loop*> loops;
PopupHookPtr popupHook = nullptr;
std::map<std::pair<int, int>, HFONT> fonts;  // (dpi, style) -> font, kept for the run

LRESULT CALLBACK messageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunDeferred) {
        runDeferred();
        return 0;
    }
    if (message == kTrayMessage) {
        trayEvent(wParam, lParam);
        return 0;
    }
    if (message == kDestroyWindow) {
        DestroyWindow(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Makes the program a per-monitor DPI aware one (v2 where Windows has it),
// through the functions of the Windows versions that have them.
void becomeDpiAware() {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    using ContextFn = BOOL(WINAPI*)(HANDLE);
    if (auto fn = reinterpret_cast<ContextFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext"))))
        if (fn(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) != FALSE) return;  // per monitor v2
    using AwareFn = BOOL(WINAPI*)();
    if (auto fn = reinterpret_cast<AwareFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware")))) fn();
}

}  // namespace

Panel* findPanel(int handle) {
    auto it = panels.find(handle);
    return it == panels.end() ? nullptr : it->second.get();
}

Panel* panelOfWindow(HWND window) {
    if (window == nullptr) return nullptr;
    return findPanel(static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA)));
}

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

Control* controlOfWindow(HWND body, int* panel) {
    for (HWND w = body; w != nullptr; w = GetParent(w)) {
        Panel* p = panelOfWindow(GetParent(w));
        if (p == nullptr) continue;
        for (auto& [id, c] : p->controls)
            if (c.body == w) {
                if (panel != nullptr) *panel = p->handle;
                return &c;
            }
    }
    return nullptr;
}

MenuBar* findMenuBar(int handle) {
    auto it = menuBars.find(handle);
    return it == menuBars.end() ? nullptr : it->second.get();
}

Panel& addPanel() {
    auto p = std::make_unique<Panel>();
    p->handle = ++lastPanelHandle;
    Panel& ref = *p;
    panels[ref.handle] = std::move(p);
    return ref;
}

MenuBar& addMenuBar(int panel) {
    auto m = std::make_unique<MenuBar>();
    m->handle = ++lastMenuBarHandle;
    m->panel = panel;
    MenuBar& ref = *m;
    menuBars[ref.handle] = std::move(m);
    return ref;
}

void erasePanel(int handle) { panels.erase(handle); }
void eraseMenuBar(int handle) { menuBars.erase(handle); }
bool applicationReady() { return hiddenWindow != nullptr; }
HINSTANCE instance() { return hinstance; }
HWND messageWindow() { return hiddenWindow; }

std::vector<int> panelHandles() {
    std::vector<int> out;
    for (const auto& [handle, p] : panels) out.push_back(handle);
    return out;
}

std::wstring fromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(0, n)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(0, n)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Through UTF-8 with the program's own table (platform/text.h): the same
// bytes give the same characters here as in the widget implementation,
// whatever code page the system has.
std::wstring fromCp1252(const char* text) { return text != nullptr ? fromUtf8(Cp1252ToUtf8(text)) : std::wstring(); }
std::string toCp1252(const std::wstring& text) { return Utf8ToCp1252(toUtf8(text)); }

std::wstring valueFrom(const Control& c, const char* text) {
    return c.utf8 ? fromUtf8(text != nullptr ? text : "") : fromCp1252(text);
}

std::string valueTo(const Control& c, const std::wstring& text) { return c.utf8 ? toUtf8(text) : toCp1252(text); }

void copyOut(const std::string& text, char* value, std::size_t size) {
    if (value == nullptr || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
}

std::wstring windowText(HWND window) {
    const int n = GetWindowTextLengthW(window);
    std::wstring out(static_cast<std::size_t>(std::max(0, n)) + 1, L'\0');
    const int got = GetWindowTextW(window, out.data(), n + 1);
    out.resize(static_cast<std::size_t>(std::max(0, got)));
    return out;
}

int dpiOf(HWND window) {
    // A window's layout follows the DPI its panel was last laid out for
    // (relayoutForDpi), which the WM_DPICHANGED that asked for it gives.
    if (HWND root = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr) {
        wchar_t cls[32] = {};
        GetClassNameW(root, cls, 31);
        Panel* p = std::wcscmp(cls, kPanelClass) == 0 ? panelOfWindow(root) : nullptr;
        if (p != nullptr && p->dpi > 0) return p->dpi;
    }
    using DpiFn = UINT(WINAPI*)(HWND);
    static auto fn = reinterpret_cast<DpiFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (fn != nullptr && window != nullptr) {
        const UINT dpi = fn(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int scaled(int logical, int dpi) { return MulDiv(logical, dpi, 96); }
int unscaled(int physical, int dpi) { return MulDiv(physical, 96, dpi); }

// The desktop's message font (Segoe UI on Windows), at the window's DPI.
HFONT uiFont(int dpi, bool bold, double points) {
    const int style = (bold ? 1 : 0) + static_cast<int>(points * 10.0) * 2;
    auto it = fonts.find({dpi, style});
    if (it != fonts.end()) return it->second;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    font.lfHeight = points > 0.0 ? -MulDiv(static_cast<int>(points * 10.0), dpi, 720)
                                 : MulDiv(font.lfHeight, dpi, screenDpi > 0 ? screenDpi : 96);
    if (bold) font.lfWeight = FW_BOLD;
    HFONT made = CreateFontIndirectW(&font);
    fonts[{dpi, style}] = made;
    return made;
}

HFONT fixedFont(int dpi) {
    auto it = fonts.find({dpi, -1});
    if (it != fonts.end()) return it->second;
    LOGFONTW font{};
    font.lfHeight = -MulDiv(9, dpi, 72);
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::wcscpy(font.lfFaceName, L"Consolas");
    HFONT made = CreateFontIndirectW(&font);
    fonts[{dpi, -1}] = made;
    return made;
}

int deliverCtrl(int panel, int control, int event, int data1, int data2) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->callback == nullptr) return 0;
    // Copied before the call: the callback may discard the panel and its records.
    CtrlCallbackPtr fn = c->callback;
    void* data = c->callbackData;
    return fn(panel, control, event, data, data1, data2);
}

int deliverPanel(int panel, int event) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return 0;
    // A panel without its own callback may name the control its close box
    // stands for (its Close or Quit button): the close box then commits it.
    if (p->callback == nullptr && event == EVENT_CLOSE && p->closeControl != 0)
        return deliverCtrl(panel, p->closeControl, EVENT_COMMIT);
    if (p->callback == nullptr) return 0;
    PanelCallbackPtr fn = p->callback;
    void* data = p->callbackData;
    return fn(panel, event, data, 0, 0);
}

void deliverMenu(int menuBar, int item) {
    MenuBar* m = findMenuBar(menuBar);
    if (m == nullptr) return;
    auto it = m->items.find(item);
    if (it == m->items.end() || it->second.callback == nullptr) return;
    MenuCallbackPtr fn = it->second.callback;
    fn(menuBar, item, nullptr, m->panel);
}

// A timer's next tick waits until the callback of its previous one has
// returned (a tick handler showing a message runs a nested loop). A tick
// that comes while the link is busy is held back and delivered once the
// link is free, if its timer still runs, unless the timer ticks during waits.
void deliverTick(int panel, int control) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->callback == nullptr || c->tickRunning) return;
    if (holdingEvents() && !c->ticksDuringWaits) {
        if (!c->tickHeld) {
            c->tickHeld = true;
            defer([panel, control] {
                Control* held = findControl(panel, control);
                if (held == nullptr) return;
                held->tickHeld = false;
                if (held->enabled) deliverTick(panel, control);
            });
        }
        return;
    }
    c->tickRunning = true;
    deliverCtrl(panel, control, EVENT_TIMER_TICK);
    if (Control* again = findControl(panel, control)) again->tickRunning = false;
}

}  // namespace uiwin

using namespace uiwin;

int InitUserInterface(int, char*[]) {
    if (applicationReady()) return 1;
    hinstance = GetModuleHandleW(nullptr);
    becomeDpiAware();
    // Common controls 6 (the manifest asks for them): buttons, lists and
    // tabs in the desktop's visual style.
    INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX),
                                ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&common);

    WNDCLASSEXW panelClass{};
    panelClass.cbSize = sizeof panelClass;
    panelClass.style = CS_DBLCLKS;
    panelClass.lpfnWndProc = panelProc;
    panelClass.hInstance = hinstance;
    panelClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    panelClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panelClass.lpszClassName = kPanelClass;
    panelClass.hIcon = LoadIconW(hinstance, L"KAVRO_ICON");
    panelClass.hIconSm = panelClass.hIcon;
    if (RegisterClassExW(&panelClass) == 0) return 0;
    registerChartClass();

    WNDCLASSEXW hidden{};
    hidden.cbSize = sizeof hidden;
    hidden.lpfnWndProc = messageProc;
    hidden.hInstance = hinstance;
    hidden.lpszClassName = L"KavroMessages";
    if (RegisterClassExW(&hidden) == 0) return 0;
    hiddenWindow = CreateWindowExW(0, hidden.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hinstance, nullptr);
    if (hiddenWindow == nullptr) return 0;
    installLiveWait();
    return 1;
}

namespace {

// The dialog manager of the window a message is for gives Tab, the arrow
// keys, Enter, Escape and the Alt+letter keys of its buttons their meaning.
void dispatch(MSG& msg) {
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && panelOfWindow(root) != nullptr && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

int RunUserInterface() {
    if (!applicationReady()) return -1;
    Loop loop;
    loops.push_back(&loop);
    MSG msg;
    while (!loop.done) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {  // WM_QUIT: the session ends
            loop.done = true;
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loops outside this one
            break;
        }
        if (got < 0) break;
        dispatch(msg);
    }
    loops.erase(std::find(loops.begin(), loops.end(), &loop));
    return loop.value;
}

int QuitUserInterface(int value) {
    if (loops.empty()) return -1;
    loops.back()->done = true;
    loops.back()->value = value;
    PostMessageW(hiddenWindow, WM_NULL, 0, 0);  // wakes GetMessage
    return 0;
}

int ProcessSystemEvents() {
    if (!applicationReady()) return 0;
    MSG msg;
    // Bounded: what the callbacks post meanwhile waits for the next call.
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        dispatch(msg);
    }
    return 0;
}

namespace {

HWND activeOwner() {
    HWND active = GetActiveWindow();
    return active != nullptr && panelOfWindow(active) != nullptr ? active : nullptr;
}

// kind 0 message, 1 yes/no, 2 yes/no with Escape and the close box apart.
int showPopup(int kind, const char* title, const char* message) {
    if (popupHook != nullptr) return popupHook(kind, title, message);
    // Unattended runs (KAVRO_UNATTENDED set) have no one to answer: the text
    // goes to standard error and a question is answered no, or left
    // unanswered where that is possible.
    const char* unattended = std::getenv("KAVRO_UNATTENDED");
    if (!applicationReady() || (unattended != nullptr && *unattended != '\0')) {
        std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title != nullptr ? title : "").c_str(),
                     Cp1252ToUtf8(message != nullptr ? message : "").c_str());
        std::fflush(stderr);
        return kind == 2 ? -1 : 0;
    }
    const std::wstring t = fromCp1252(title), m = fromCp1252(message);
    // Escape and the close box answer a yes/no box with neither only when it
    // has a Cancel button: the third question shows one.
    const UINT type = kind == 0 ? MB_OK : kind == 1 ? (MB_YESNO | MB_ICONQUESTION) : (MB_YESNOCANCEL | MB_ICONQUESTION);
    // MessageBox runs a loop of its own: timers go on ticking meanwhile.
    const int answer = MessageBoxW(activeOwner(), m.c_str(), t.c_str(), type | MB_TASKMODAL);
    return answer == IDYES ? 1 : answer == IDNO ? 0 : -1;
}

}  // namespace

int MessagePopup(const char* title, const char* message) {
    showPopup(0, title, message);
    return 0;
}

int ConfirmPopup(const char* title, const char* message) { return showPopup(1, title, message) == 1 ? 1 : 0; }

int ConfirmOrEscapePopup(const char* title, const char* message) {
    const int answer = showPopup(2, title, message);
    return answer == 1 || answer == 0 ? answer : -1;
}

void SetMouseCursor(int cursor) {
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor == VAL_DEFAULT_CURSOR ? 32512 : 32514)));  // arrow, wait
}

void UI_SetPopupHook(PopupHookPtr hook) { popupHook = hook; }

void* UI_WidgetOf(int panel, int control) {
    if (control == 0) {
        Panel* p = findPanel(panel);
        return p != nullptr ? static_cast<void*>(p->window) : nullptr;
    }
    Control* c = findControl(panel, control);
    return c != nullptr ? static_cast<void*>(c->body) : nullptr;
}

int UI_SetClipboardText(const char* text) { return setClipboardText(fromCp1252(text)) ? 0 : -1; }

namespace uiwin {

bool setClipboardText(const std::wstring& w) {
    if (!OpenClipboard(hiddenWindow)) return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    bool done = false;
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), w.c_str(), (w.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

}  // namespace uiwin
