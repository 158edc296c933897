// The widget side of the link's live waits (platform/live_wait.h). While the
// link is busy the windows repaint, the lamps and status lines follow the
// link, the desktop's pings are answered and, after a moment, the cursor
// shows that the program is busy. Operator input stays in the window
// system's queue; timer ticks and close requests are held back and run from
// the event loop once the link is free, never in the middle of a transaction.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>

#include <vector>

#include "platform/clock.h"
#include "platform/live_wait.h"
#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

// A wait shorter than this (every poll's pauses) leaves the cursor alone, so
// that it does not flicker once a second.
constexpr double BUSY_CURSOR_AFTER = 0.4;  // s

bool attending = false;
double busySince = 0.0;
bool busyCursorShown = false;
std::vector<std::function<void()>> deferred;
bool flushPosted = false;

void runDeferred() {
    flushPosted = false;
    if (EsperaViva_Ocupado()) return;  // the end of this busy stretch posts again
    std::vector<std::function<void()>> due;
    due.swap(deferred);
    for (auto& action : due) action();
}

void onBusyStart() {
    busySince = Timer();
    busyCursorShown = false;
}

void onAttend() {
    if (attending || !applicationReady()) return;
    attending = true;
    if (!busyCursorShown && Timer() - busySince >= BUSY_CURSOR_AFTER) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        busyCursorShown = true;
    }
    // Socket notifiers stay out too: the link's own socket is read by the link.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    attending = false;
}

void onBusyEnd() {
    if (busyCursorShown && applicationReady()) QApplication::restoreOverrideCursor();
    busyCursorShown = false;
    if (!deferred.empty() && !flushPosted && applicationReady()) {
        flushPosted = true;
        QTimer::singleShot(0, qApp, runDeferred);
    }
}

const AtencionDeInterfaz widgetSide{onBusyStart, onAttend, onBusyEnd};

}  // namespace

void installLiveWait() { EsperaViva_Instalar(&widgetSide); }

bool holdingEvents() { return attending; }

void defer(std::function<void()> action) { deferred.push_back(std::move(action)); }

}  // namespace uiqt
