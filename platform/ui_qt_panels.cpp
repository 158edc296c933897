// Panels of the widget user interface: showing, hiding, discarding, panels
// and controls built at run time, modal pop-ups, tab pages, menu bars and the
// attributes of panels and menu items.
#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

// Turns the C-style panel calls, which name panels, controls and menu bars by integer handle, into
// work on Qt widgets. Each call looks its handle up again and answers -1 when there is no such
// panel or control, so a stale handle fails rather than reaching a dead object. A tab page is a
// panel too, with a nonzero owner; calls that need a window of their own refuse it or do nothing.
// The list of installed pop-ups is shared state: InstallPopup adds to it, RemovePopup takes the
// last, and discarding a panel drops its entry.
std::vector<int> popups;  // installed pop-ups, topmost last

// Yields null for a tab page as well as for an unknown handle or a window already destroyed, so
// callers need only one test.
Panel* windowPanel(int handle) {
    Panel* p = findPanel(handle);
    return p != nullptr && p->owner == 0 && p->window ? p : nullptr;
}

// The panel and, depth first, the panels of its tab pages.
void collect(int handle, std::vector<int>& out) {
    // Gathers handles and erases nothing, so DiscardPanel can finish walking the controls before
    // it starts removing the panels that hold them.
    Panel* p = findPanel(handle);
    if (p == nullptr) return;
    out.push_back(handle);
    for (auto& [id, c] : p->controls)
        for (int page : c.pages) collect(page, out);
}

// Resizes of a panel's content area, passed on to its anchored controls.
class SizeFollower : public QObject {
public:
    // Keeps the handle, not a Panel pointer: followPanelSize looks it up each time, so a resize
    // that arrives after the panel was erased does nothing.
    SizeFollower(QObject* parent, int panel) : QObject(parent), panel_(panel) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) followPanelSize(panel_);
        // False lets the content area go on to handle the event itself.
        return false;
    }

private:
    int panel_;
};

// With CustomizeWindowHint Qt adds no default decorations, so each wanted one is listed. The
// maximize button needs both canMaximize and sizable; canMaximize keeps its value while the panel
// is not sizable and counts again once it is.
void applyWindowFlags(Panel& p) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (p.canMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (p.canMaximize && p.sizable) flags |= Qt::WindowMaximizeButtonHint;
    // Must be read before setWindowFlags, which would make the answer false.
    const bool shown = p.window->isVisible();
    p.window->setWindowFlags(flags);
    if (shown) p.window->show();  // changing the flags hides a window
}

// The window of a sizable panel takes the operator's size, no smaller than
// the content area is now; otherwise the window is as large as its content.
void applySizable(Panel& p) {
    auto* layout = p.window->layout();
    // Taken before any limit changes, because this size becomes either the minimum or the fixed
    // size below.
    const QSize now = p.content->size();
    if (p.sizable) {
        p.content->setMinimumSize(now);
        // Lifts the upper limit that an earlier setFixedSize left on the content; without this it
        // could not grow with its window.
        p.content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A fixed size was the window's least and greatest size: only the least stays.
        if (layout != nullptr) layout->setSizeConstraint(QLayout::SetMinimumSize);
        if (p.owner == 0) p.window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        p.content->setFixedSize(now);
        if (layout != nullptr) layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    // One filter per panel: switching sizable on and off again must not stack several, each
    // repeating the layout. The content area is the filter's parent and deletes it.
    if (!p.followsSize) {
        p.followsSize = true;
        p.content->installEventFilter(new SizeFollower(p.content, p.handle));
    }
}

}  // namespace

void followPanelSize(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr || !p->content) return;
    const QSize area = p->content->size();
    for (auto& [id, c] : p->controls) {
        if (c.anchor == 0 || !c.body) continue;
        // Differences are measured from the recorded anchorArea and anchorRect, not from the last
        // geometry, so repeated resizes do not add up. With a recorded area 400 wide and a control
        // at x 300, width 80, an area of 500 gives dx 100: moving right puts it at x 400, growing
        // makes it 180 wide. At 300, dx is -100 and the width stops at 0 instead of -20.
        const int dx = area.width() - c.anchorArea.width(), dy = area.height() - c.anchorArea.height();
        QRect g = c.anchorRect;
        if (c.anchor & ANCHOR_MOVES_RIGHT) g.translate(dx, 0);
        if (c.anchor & ANCHOR_MOVES_DOWN) g.translate(0, dy);
        if (c.anchor & ANCHOR_GROWS_WIDE) g.setWidth(std::max(0, g.width() + dx));
        if (c.anchor & ANCHOR_GROWS_TALL) g.setHeight(std::max(0, g.height() + dy));
        if (c.body->geometry() != g) {
            c.body->setGeometry(g);
            placeLabel(c);
        }
    }
}

// Does nothing for a panel that is not listed, so DiscardPanel can call it for tab pages too. It
// changes only the list, not the window or its modality.
void forgetPopup(int panel) { popups.erase(std::remove(popups.begin(), popups.end(), panel), popups.end()); }

}  // namespace uiqt

using namespace uiqt;

namespace {

// A window opens with the keyboard on a button (its Close button, else its
// first button), not with a caret in a field.
void startOnAButton(Panel& p) {
    QWidget* focus = p.window->focusWidget();
    // Focus that already rests on a button is left there.
    if (qobject_cast<QAbstractButton*>(focus) != nullptr) return;
    QWidget* button = nullptr;
    if (Control* close = findControl(p.handle, p.closeControl)) button = close->body;
    // The close control may be missing, may not be a button or may refuse focus; in each case the
    // search below takes over.
    if (qobject_cast<QAbstractButton*>(button) == nullptr || button->focusPolicy() == Qt::NoFocus) button = nullptr;
    for (QAbstractButton* b : p.window->findChildren<QAbstractButton*>()) {
        if (button != nullptr) break;
        // Checkable buttons are passed over, since the space key on one would change a setting as
        // soon as the window opens.
        if (b->focusPolicy() != Qt::NoFocus && b->isEnabled() && !b->isCheckable()) button = b;
    }
    if (button != nullptr) button->setFocus(Qt::OtherFocusReason);
}

}  // namespace

int DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    if (p->owner != 0) return 0;  // a tab page shows with its tab
    // Only a hidden window gets its starting focus, so displaying a visible panel again does not
    // pull the keyboard away from where the operator is working.
    if (!p->window->isVisible()) startOnAButton(*p);
    // Needed on each display: refreshMnemonics skips hidden windows, so captions changed while
    // this one was hidden get their letters here.
    assignMnemonics(p->window);
    p->window->show();
    p->window->raise();
    p->window->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    // An installed pop-up stays in the list and stays modal when hidden this way; RemovePopup is
    // what undoes both.
    if (p->owner == 0) p->window->hide();
    return 0;
}

// Safe from inside a callback of the panel itself: the handle is invalid and
// the timers are stopped at once; the widgets go when the event that is being
// handled is over.
int DiscardPanel(int panel) {
    Panel* p = windowPanel(panel);
    if (p == nullptr) return -1;
    std::vector<int> all;
    collect(panel, all);
    // Copied out because p must not be used once its handle is erased in the loop, while the
    // window is still needed after it.
    QPointer<QWidget> window = p->window;
    if (p->menuBar != 0) eraseMenuBar(p->menuBar);
    for (int h : all) {
        if (Panel* each = findPanel(h))
            for (auto& [id, c] : each->controls)
                if (c.timer) c.timer->stop();
        forgetPopup(h);
        erasePanel(h);
    }
    if (window) {
        window->hide();
        window->deleteLater();
    }
    return 0;
}

int NewPanel(int, const char* title, int top, int left, int height, int width) {
    if (!applicationReady() || width <= 0 || height <= 0) return -1;
    Panel& p = createWindowPanel(fromCp1252(title), width, height);
    // Gives the window its real size first, as the centring below halves its width and height.
    p.window->adjustSize();
    QPoint at(left, top);
    if (top == VAL_AUTO_CENTER || left == VAL_AUTO_CENTER) {
        const QRect screen = QGuiApplication::primaryScreen() != nullptr
                                 ? QGuiApplication::primaryScreen()->availableGeometry()
                                 : QRect(0, 0, 1024, 768);
        // Each coordinate is centred on its own, so a fixed top can go with a centred left. On an
        // available area of 1920 by 1040 at the origin, the centre is (959, 519), and a 400 by 300
        // window goes to (759, 369).
        const QPoint centred = screen.center() - QPoint(p.window->width() / 2, p.window->height() / 2);
        if (left == VAL_AUTO_CENTER) at.setX(centred.x());
        if (top == VAL_AUTO_CENTER) at.setY(centred.y());
    }
    p.window->move(at);
    return p.handle;
}

// Describes the control as a JSON object and leaves the building to createControl. Returns the new
// id, or -1 for an unknown panel, an unsupported style or a failed creation, whose error text is
// dropped.
int NewCtrl(int panel, int style, const char* label, int top, int left) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    QJsonObject spec;
    switch (style) {
    case CTRL_STRING: spec["kind"] = "string"; break;
    case CTRL_COMMAND_BUTTON: spec["kind"] = "command"; break;
    case CTRL_TOGGLE_BUTTON:
        spec["kind"] = "toggle";
        spec["one_caption"] = true;
        break;
    case CTRL_RING: spec["kind"] = "ring"; break;
    case CTRL_TEXT_BOX: spec["kind"] = "textbox"; break;
    case CTRL_CHART: spec["kind"] = "chart"; break;
    case CTRL_LIST: spec["kind"] = "list"; break;
    case CTRL_TIMER:
        spec["kind"] = "timer";
        spec["enabled"] = false;
        break;
    case CTRL_TEXT_MSG:
        spec["kind"] = "text";
        spec["value"] = fromCp1252(label);
        break;
    default: return -1;
    }
    // One above the highest id in use: 1, 2 and 7 give 8, so gaps are not filled.
    const int id = p->controls.empty() ? 1 : p->controls.rbegin()->first + 1;
    spec["id"] = id;
    spec["label"] = fromCp1252(label);
    spec["top"] = top;
    spec["left"] = left;
    QString error;
    if (!createControl(*p, spec, error)) return -1;
    Control* c = findControl(panel, id);
    // Qt keeps a child hidden when it is added to a parent already on screen, so it has to be
    // shown explicitly.
    if (c->body) c->body->show();
    if (c->label) placeLabel(*c);
    return id;
}

int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void* callbackData) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    c->callback = callback;
    c->callbackData = callbackData;
    // The stored name belonged to the callback just replaced.
    c->callbackName.clear();
    return 0;
}

int InstallPopup(int panel) {
    Panel* p = windowPanel(panel);
    if (p == nullptr) return -1;
    if (p->window->isVisible()) p->window->hide();  // modality changes only while hidden
    p->window->setWindowModality(Qt::ApplicationModal);
    // Installing a listed panel again moves it to the top instead of listing it twice: with 3 and
    // 5 installed, installing 3 leaves 5, 3.
    forgetPopup(panel);
    popups.push_back(panel);
    assignMnemonics(p->window);
    p->window->show();
    p->window->raise();
    p->window->activateWindow();
    return 0;
}

// The argument is ignored: the pop-up installed last is the one removed. Modality is reset after
// hiding, so a later DisplayPanel shows the window as an ordinary one.
int RemovePopup(int) {
    if (popups.empty()) return -1;
    const int top = popups.back();
    popups.pop_back();
    if (Panel* p = windowPanel(top)) {
        p->window->hide();
        p->window->setWindowModality(Qt::NonModal);
    }
    return 0;
}

int GetPanelHandleFromTabPage(int panel, int tab, int page, int* pagePanel) {
    Control* c = findControl(panel, tab);
    // Pages count from 0, so a tab with three pages takes 0 to 2.
    if (c == nullptr || c->kind != Kind::Tab || page < 0 || page >= static_cast<int>(c->pages.size())) return -1;
    if (pagePanel != nullptr) *pagePanel = c->pages[static_cast<std::size_t>(page)];
    return 0;
}

int GetPanelMenuBar(int panel) {
    Panel* p = findPanel(panel);
    return p != nullptr && p->menuBar > 0 ? p->menuBar : -1;
}

int SetPanelAttribute(int panel, int attribute, int value) {
    Panel* p = findPanel(panel);
    if (p == nullptr || !p->window) return -1;
    QWidget* w = p->window;
    switch (attribute) {
    case ATTR_VISIBLE: value != 0 ? DisplayPanel(panel) : HidePanel(panel); return 0;
    case ATTR_DIMMED: p->content->setEnabled(value == 0); return 0;
    case ATTR_LEFT: w->move(value, w->y()); return 0;
    case ATTR_TOP: w->move(w->x(), value); return 0;
    case ATTR_WIDTH:
    case ATTR_HEIGHT: {
        // Sizes are those of the content area, not of the window with its frame. The other
        // dimension keeps its present value, and anything below 1 becomes 1.
        const QSize size = attribute == ATTR_WIDTH ? QSize(std::max(1, value), p->content->height())
                                                   : QSize(p->content->width(), std::max(1, value));
        if (!p->sizable) {
            p->content->setFixedSize(size);
            return 0;
        }
        // The smallest size of a sizable window, and its size now.
        p->content->setMinimumSize(size);
        p->content->resize(size);
        // Lets the window fit itself around the resized content; a tab page has no window of its
        // own to fit.
        if (p->owner == 0) p->window->adjustSize();
        return 0;
    }
    case ATTR_CLOSE_CTRL: p->closeControl = value; return 0;
    case ATTR_READINGS_STALE: markReadingsStale(panel, value != 0); return 0;
    case ATTR_CAN_MINIMIZE:
    case ATTR_CAN_MAXIMIZE:
    case ATTR_SIZABLE:
        if (p->owner != 0) return -1;
        (attribute == ATTR_CAN_MINIMIZE   ? p->canMinimize
         : attribute == ATTR_CAN_MAXIMIZE ? p->canMaximize
                                          : p->sizable) = value != 0;
        if (attribute == ATTR_SIZABLE) applySizable(*p);
        // Rebuilt for all three attributes, as the maximize button depends on sizable too.
        applyWindowFlags(*p);
        return 0;
    default: return -1;
    }
}

int SetPanelAttribute(int panel, int attribute, const char* value) {
    Panel* p = findPanel(panel);
    if (p == nullptr || !p->window) return -1;
    switch (attribute) {
    case ATTR_TITLE: p->window->setWindowTitle(fromCp1252(value)); return 0;
    case ATTR_AUTOMATION_NAME: p->window->setObjectName(fromCp1252(value)); return 0;
    default: return -1;
    }
}

int GetPanelAttribute(int panel, int attribute, int* value) {
    Panel* p = findPanel(panel);
    if (p == nullptr || !p->window || value == nullptr) return -1;
    QWidget* w = p->window;
    switch (attribute) {
    case ATTR_VISIBLE: *value = w->isVisible() ? 1 : 0; return 0;
    // Qt also reports a widget as disabled when a parent is, so this can read 1 without the panel
    // itself having been dimmed.
    case ATTR_DIMMED: *value = p->content->isEnabled() ? 0 : 1; return 0;
    case ATTR_LEFT: *value = w->x(); return 0;
    case ATTR_TOP: *value = w->y(); return 0;
    case ATTR_WIDTH: *value = p->content->width(); return 0;
    case ATTR_HEIGHT: *value = p->content->height(); return 0;
    case ATTR_CLOSE_CTRL: *value = p->closeControl; return 0;
    case ATTR_READINGS_STALE: *value = p->readingsStale ? 1 : 0; return 0;
    case ATTR_CAN_MINIMIZE: *value = p->canMinimize ? 1 : 0; return 0;
    case ATTR_CAN_MAXIMIZE: *value = p->canMaximize ? 1 : 0; return 0;
    case ATTR_SIZABLE: *value = p->sizable ? 1 : 0; return 0;
    default: return -1;
    }
}

int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size) {
    Panel* p = findPanel(panel);
    if (p == nullptr || !p->window) return -1;
    switch (attribute) {
    case ATTR_TITLE: copyOut(toCp1252(p->window->windowTitle()), value, size); return 0;
    case ATTR_CALLBACK_NAME: copyOut(p->callbackName, value, size); return 0;
    case ATTR_AUTOMATION_NAME: copyOut(toCp1252(p->window->objectName()), value, size); return 0;
    default: return -1;
    }
}

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char* value) {
    MenuBar* m = findMenuBar(menuBar);
    if (m == nullptr || attribute != ATTR_MENU_NAME) return -1;
    auto it = m->items.find(menuItem);
    if (it == m->items.end() || !it->second.action) return -1;
    it->second.action->setText(caption(fromCp1252(value)));
    // One new caption can shift the letters of its neighbours, so the whole window is assigned
    // again. If it is hidden, this waits until the panel is displayed or installed.
    refreshMnemonics(m->bar);
    return 0;
}

int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, char* value, std::size_t size) {
    MenuBar* m = findMenuBar(menuBar);
    if (m == nullptr) return -1;
    auto it = m->items.find(menuItem);
    if (it == m->items.end() || !it->second.action) return -1;
    switch (attribute) {
    // Without uncaption the caller would get the underline mark as well, "&File" instead of
    // "File".
    case ATTR_MENU_NAME: copyOut(toCp1252(uncaption(it->second.action->text())), value, size); return 0;
    case ATTR_CALLBACK_NAME: copyOut(it->second.callbackName, value, size); return 0;
    default: return -1;
    }
}
