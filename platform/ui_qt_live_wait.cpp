// The widget side of the link's live waits (platform/live_wait.h). While the
// link is busy the windows repaint, the lamps and status lines follow the
// link, the desktop's pings are answered and, after a moment, the cursor
// shows that the program is busy. Operator input stays in the window
// system's queue; timer ticks and close requests are held back and run from
// the event loop once the link is free, never in the middle of a transaction.
//
// Other parties' sockets on this thread (a local socket, a bus connection)
// are served during the wait as at any other time; the event loop's flag that
// leaves out every socket would starve them (and the GLib loop ignores it).
// The link's own sockets are not served: the link reads them itself. Their
// notifiers carry the property ESPERA_VIVA_FUENTE_DEL_ENLACE (on the notifier
// or on an object above it); one that fires in a busy stretch is switched
// off, its event dropped, and switched on again once the link is free
// (unless its socket was closed and the property taken off meanwhile), when
// it fires again if its socket is still readable. So a notifier that stays
// ready costs one event per stretch, never a loop.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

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
std::vector<QPointer<QSocketNotifier>> heldNotifiers;

bool belongsToTheLink(const QObject* o) {
    for (; o; o = o->parent())
        if (o->property(ESPERA_VIVA_FUENTE_DEL_ENLACE).toBool()) return true;
    return false;
}

// Holds the link's socket events back while the link is busy on this thread.
class LinkSocketGate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::SockAct || !EsperaViva_Ocupado()) return false;
        auto* notifier = qobject_cast<QSocketNotifier*>(watched);
        if (!notifier || !belongsToTheLink(notifier)) return false;
        notifier->setEnabled(false);
        heldNotifiers.emplace_back(notifier);
        return true;
    }
};

void releaseHeldNotifiers() {
    std::vector<QPointer<QSocketNotifier>> held;
    held.swap(heldNotifiers);
    for (const QPointer<QSocketNotifier>& n : held)
        if (n && belongsToTheLink(n)) n->setEnabled(true);  // not one whose socket was closed meanwhile
}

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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    attending = false;
}

void onBusyEnd() {
    if (busyCursorShown && applicationReady()) QApplication::restoreOverrideCursor();
    busyCursorShown = false;
    releaseHeldNotifiers();
    if (!deferred.empty() && !flushPosted && applicationReady()) {
        flushPosted = true;
        QTimer::singleShot(0, qApp, runDeferred);
    }
}

const AtencionDeInterfaz widgetSide{onBusyStart, onAttend, onBusyEnd};

}  // namespace

void installLiveWait() {
    if (applicationReady()) qApp->installEventFilter(new LinkSocketGate(qApp));
    EsperaViva_Instalar(&widgetSide);
}

bool holdingEvents() { return attending; }

void defer(std::function<void()> action) { deferred.push_back(std::move(action)); }

}  // namespace uiqt
