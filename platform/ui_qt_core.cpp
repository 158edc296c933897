// The widget user interface: start of the toolkit, the handle registry,
// event delivery to callbacks, the event loop and the message pop-ups.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QIcon>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

std::map<int, std::unique_ptr<Panel>> panels;
std::map<int, std::unique_ptr<MenuBar>> menuBars;
int lastPanelHandle = 0;    // handles are never reused within a run
int lastMenuBarHandle = 0;
std::vector<QEventLoop*> loops;  // running RunUserInterface loops, innermost last
PopupHookPtr popupHook = nullptr;

}  // namespace

Panel* findPanel(int handle) {
    auto it = panels.find(handle);
    return it == panels.end() ? nullptr : it->second.get();
}

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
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

bool applicationReady() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString fromCp1252(const char* text) {
    if (text == nullptr) return QString();
    return QString::fromStdString(Cp1252ToUtf8(text));
}

std::string toCp1252(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QString valueFrom(const Control& c, const char* text) {
    return c.utf8 ? QString::fromUtf8(text != nullptr ? text : "") : fromCp1252(text);
}

std::string valueTo(const Control& c, const QString& text) { return c.utf8 ? text.toStdString() : toCp1252(text); }

void copyOut(const std::string& text, char* value, std::size_t size) {
    if (value == nullptr || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
}

int deliverCtrl(int panel, int control, int event, int data1, int data2) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->callback == nullptr) return 0;
    // Copy before the call: the callback may discard the panel and its records.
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
// returned: a tick handler that shows a message runs a nested loop, in which
// the same timer would otherwise re-enter it.
//
// A tick that comes while the link is busy is held back and delivered once
// the link is free, if its timer still runs (unless the timer ticks during
// the link's waits).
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
                if (held->timer && held->timer->isActive()) deliverTick(panel, control);
            });
        }
        return;
    }
    c->tickRunning = true;
    deliverCtrl(panel, control, EVENT_TIMER_TICK);
    if (Control* again = findControl(panel, control)) again->tickRunning = false;
}

}  // namespace uiqt

using namespace uiqt;

int InitUserInterface(int argc, char* argv[]) {
    if (applicationReady()) return 1;
    if (QCoreApplication::instance() != nullptr) return 0;  // a non-widget application is in the way
    // QApplication keeps references to argc and argv for its whole life.
    static int savedArgc = 0;
    static char programName[] = "kavro";
    static char* fallbackArgv[] = {programName, nullptr};
    savedArgc = argc > 0 && argv != nullptr ? argc : 1;
    char** args = argc > 0 && argv != nullptr ? argv : fallbackArgv;
    auto* app = new QApplication(savedArgc, args);
    app->setQuitOnLastWindowClosed(false);
    // The desktop's style, palette (light or dark) and font size are kept as the
    // platform gives them; only the controls whose colours carry a meaning (the
    // link switch, the lamps) set their own.
    installLiveWait();
    const QString icon = locateFile("kavro.ico");
    if (!icon.isEmpty()) QApplication::setWindowIcon(QIcon(icon));
    return 1;
}

int RunUserInterface() {
    if (!applicationReady()) return -1;
    QEventLoop loop;
    loops.push_back(&loop);
    const int value = loop.exec();
    loops.erase(std::find(loops.begin(), loops.end(), &loop));
    return value;
}

int QuitUserInterface(int value) {
    if (loops.empty()) return -1;
    loops.back()->exit(value);
    return 0;
}

int ProcessSystemEvents() {
    if (!applicationReady()) return 0;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

namespace {

// kind 0 message, 1 yes/no, 2 yes/no with Escape and the close box apart.
int showPopup(int kind, const char* title, const char* message) {
    if (popupHook != nullptr) return popupHook(kind, title, message);
    // Unattended runs (KAVRO_UNATTENDED set, e.g. a start-up test running the
    // program as a child process) and runs without a toolkit have no one to
    // answer: the text goes to standard error and a question is answered no,
    // or left unanswered where that is possible.
    const char* unattended = std::getenv("KAVRO_UNATTENDED");
    if (!applicationReady() || (unattended != nullptr && *unattended != '\0')) {
        std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title != nullptr ? title : "").c_str(),
                     Cp1252ToUtf8(message != nullptr ? message : "").c_str());
        return kind == 2 ? -1 : 0;
    }
    QMessageBox box(kind != 0 ? QMessageBox::Question : QMessageBox::NoIcon, fromCp1252(title), fromCp1252(message),
                    kind != 0 ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    if (kind != 0) box.setDefaultButton(QMessageBox::Yes);
    if (kind == 2) {
        // Escape and the close box press a button the box does not show,
        // instead of No.
        QPushButton* neither = box.addButton(QMessageBox::Cancel);
        neither->hide();
        box.setEscapeButton(neither);
    }
    // exec() runs a nested loop: timers go on ticking meanwhile.
    const int answer = box.exec();
    return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
}

}  // namespace

int MessagePopup(const char* title, const char* message) {
    showPopup(0, title, message);
    return 0;
}

int ConfirmPopup(const char* title, const char* message) { return showPopup(1, title, message) != 0 ? 1 : 0; }

int ConfirmOrEscapePopup(const char* title, const char* message) {
    const int answer = showPopup(2, title, message);
    return answer == 1 || answer == 0 ? answer : -1;
}

void SetMouseCursor(int cursor) {
    if (!applicationReady()) return;
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    if (cursor != VAL_DEFAULT_CURSOR) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void UI_SetPopupHook(PopupHookPtr hook) { popupHook = hook; }

void* UI_WidgetOf(int panel, int control) {
    if (control == 0) {
        Panel* p = findPanel(panel);
        return p != nullptr ? static_cast<QWidget*>(p->window.data()) : nullptr;
    }
    Control* c = findControl(panel, control);
    return c != nullptr ? static_cast<QWidget*>(c->body.data()) : nullptr;
}
