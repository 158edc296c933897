// The native Windows side of the link's live waits (platform/live_wait.h).
// While the link is busy the windows repaint, the lamps and status lines
// follow the link and the desktop's messages are answered; after a moment
// the cursor shows that the program is busy. Keyboard and mouse input stays
// in the thread's queue; timer ticks and close requests are held back and
// run from the event loop once the link is free, never in the middle of a
// transaction.
#include "platform/clock.h"
#include "platform/live_wait.h"
#include "platform/ui_win32_internal.h"

namespace uiwin {
namespace {

// A wait shorter than this (every poll's pauses) leaves the cursor alone.
constexpr double BUSY_CURSOR_AFTER = 0.4;  // s
// The most messages one attendance handles, so that a flood cannot hold the link.
constexpr int kMostMessages = 200;

bool attending = false;
double busySince = 0.0;
bool busyCursorShown = false;
std::vector<std::function<void()>> deferred;
bool flushPosted = false;

// Every message but keyboard and mouse input, in the ranges around them.
bool nextNonInput(MSG& msg) {
    constexpr UINT ranges[][2] = {{0, WM_KEYFIRST - 1}, {WM_KEYLAST + 1, WM_MOUSEFIRST - 1}, {WM_MOUSELAST + 1, 0xFFFFFFFF}};
    for (const auto& range : ranges)
        if (PeekMessageW(&msg, nullptr, range[0], range[1], PM_REMOVE)) return true;
    return false;
}

void onBusyStart() {
    busySince = Timer();
    busyCursorShown = false;
}

void onAttend() {
    if (attending || !applicationReady()) return;
    attending = true;
    if (!busyCursorShown && Timer() - busySince >= BUSY_CURSOR_AFTER) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
        busyCursorShown = true;
    }
    MSG msg;
    for (int i = 0; i < kMostMessages && nextNonInput(msg); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Timer messages reach deliverTick, which holds them back.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    attending = false;
}

void onBusyEnd() {
    if (busyCursorShown) SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
    busyCursorShown = false;
    if (!deferred.empty() && !flushPosted && applicationReady()) {
        flushPosted = true;
        PostMessageW(messageWindow(), kRunDeferred, 0, 0);
    }
}

const AtencionDeInterfaz nativeSide{onBusyStart, onAttend, onBusyEnd};

}  // namespace

void installLiveWait() { EsperaViva_Instalar(&nativeSide); }

bool holdingEvents() { return attending; }

void defer(std::function<void()> action) { deferred.push_back(std::move(action)); }

void runDeferred() {
    flushPosted = false;
    if (EsperaViva_Ocupado()) return;  // the end of this busy stretch posts again
    std::vector<std::function<void()>> due;
    due.swap(deferred);
    for (auto& action : due) action();
}

}  // namespace uiwin
