// Private to the widget implementation of platform/ui.h (ui_qt*.cpp): the
// records behind panel, control and menu-bar handles, and the helpers the
// files share. Handles index these records; a widget never outlives the
// question "is this handle still valid?", which every event asks again after
// a callback returns (a callback may discard its own panel).
#pragma once

#include <QColor>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTableWidget;
class QTimer;

namespace uiqt {

enum class Kind { Command, Toggle, Ring, Numeric, String, Text, Led, Picture, Frame, Timer, Tab, Table, Chart, TextBox, List };

enum class NumberType { Int, Unsigned, Double };

struct Control {
    int id = 0;
    Kind kind = Kind::Text;
    QPointer<QWidget> body;   // the control itself; null for a timer
    QPointer<QLabel> label;   // its label, for kinds whose label stands outside
    bool labelLeft = false;   // label to the left of the body, else above it
    QPointer<QTimer> timer;
    std::string callbackName;
    CtrlCallbackPtr callback = nullptr;
    void* callbackData = nullptr;

    NumberType numberType = NumberType::Double;
    int precision = 2;             // numeric and table: decimals shown
    bool commitOnEnterOnly = false;
    QString onText, offText;       // toggle
    bool oneCaption = false;       // toggle: a button that stays down, its caption the same in both states
    QColor onColor, offColor;      // led
    bool ringArrows = true;
    QString imageFile;             // picture
    bool tickRunning = false;      // timer: a tick's callback has not returned yet
    bool tickHeld = false;         // timer: a tick held back during a busy link waits for delivery
    bool ticksDuringWaits = false; // timer: ATTR_TICKS_DURING_LINK_WAITS
    bool indicator = false;        // numeric: read-only, shows values the program reads
    bool autoSize = false;         // text: the body follows the length of its text
    bool givenByProgram = false;   // led, picture: the program has set what it shows
    std::vector<int> pages;        // tab: the page panels
    bool utf8 = false;             // ATTR_UTF8
    int anchor = 0;                // ATTR_ANCHOR
    QRect anchorRect;              // the geometry and the panel's size when the anchor was set
    QSize anchorArea;
};

struct Panel {
    int handle = 0;
    int owner = 0;                  // for a tab page: the panel holding the tab; else 0
    QPointer<QWidget> window;       // the top-level window, or the tab page
    QPointer<QWidget> content;      // the area controls are placed on
    std::map<int, Control> controls;
    std::string callbackName;
    PanelCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    int menuBar = 0;
    int closeControl = 0;           // the close box commits this control when there is no panel callback
    bool canMinimize = true, canMaximize = true, sizable = false;
    bool followsSize = false;       // the content area's resizes reach followPanelSize
    bool readingsStale = false;     // ATTR_READINGS_STALE
    QPointer<QLabel> statusLamp;    // the status line, when the panel has one
    QPointer<QLabel> statusText;
};

struct MenuItem {
    int id = 0;
    QPointer<QAction> action;
    std::string callbackName;
    MenuCallbackPtr callback = nullptr;
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    QPointer<QMenuBar> bar;
    std::map<int, MenuItem> items;
};

// A numeric control. As an indicator it shows a dash until the program
// gives it a value: nothing that was never read may look like a reading.
// Where the operator types, it reads what is typed as the window's language
// writes numbers (platform/typed_number.h) and refuses, with a message that
// names the field, what it cannot read as one number: no key is dropped
// while typing and nothing is ever read as another number. It shows its
// value in the same form, so what it holds is what it shows.
class NumberField : public QDoubleSpinBox {
public:
    explicit NumberField(QWidget* parent) : QDoubleSpinBox(parent) {}
    bool hasValue = true;
    int panel = 0;    // the control it is, for the name in a refusal
    int control = 0;
    void showValue(double v) {
        const bool changed = !hasValue;
        hasValue = true;
        setValue(v);
        if (changed) setSuffix(suffix());  // redraws the text for an unchanged value too
    }
    void showNoValue() {
        hasValue = false;
        setSuffix(suffix());
    }
    // Before the field takes what was typed (Enter, leaving the field): when
    // the text is not one number in the window's language, shows the field's
    // value again, says why and returns true; the caller then commits nothing.
    bool refuseTyped();

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool refusing_ = false;
};

// One palette for all widgets whose palettes hold the same colours. The
// style caches what it draws under the palette's identity, and every palette
// set on a widget is a new one: without this, each field that opens brings
// new drawings into that cache, and memory grows with every screen opened.
QPalette sharedPalette(const QPalette& palette);
// The image file of that name (as locateFile finds it), read from disk once
// for every picture, lamp and tray icon that shows it; nullptr when there is
// none or it cannot be read (then it is looked for again next time).
const QIcon* sharedIcon(const QString& file);

// What a value cell shows before its first reading.
inline QString noValueText() { return QString(QChar(0x2014)); }

// A round indicator lamp. Until it is given a state (by the program, or a
// value in the resource) it is drawn hollow with a dash: never read, neither
// on nor off.
class LedWidget : public QWidget {
public:
    explicit LedWidget(QWidget* parent) : QWidget(parent) {}
    bool on = false;
    bool given = false;
    QColor onColor{0x2E, 0xB8, 0x4F};
    QColor offColor{0x5A, 0x62, 0x6B};

protected:
    void paintEvent(QPaintEvent* event) override;
};

// ---- Registry (ui_qt_core.cpp) ----
Panel* findPanel(int handle);
Control* findControl(int panel, int control);
MenuBar* findMenuBar(int handle);
Panel& addPanel();           // a new record with a fresh handle
MenuBar& addMenuBar(int panel);
void erasePanel(int handle);  // the record only; widgets are the caller's
void eraseMenuBar(int handle);
bool applicationReady();

// ---- Text (ui_qt_core.cpp) ----
QString fromCp1252(const char* text);
std::string toCp1252(const QString& text);
// A control's value texts: Windows-1252, or UTF-8 where ATTR_UTF8 says so.
QString valueFrom(const Control& c, const char* text);
std::string valueTo(const Control& c, const QString& text);
// Copies text into value (size bytes with the terminator).
void copyOut(const std::string& text, char* value, std::size_t size);

// ---- Events (ui_qt_core.cpp) ----
int deliverCtrl(int panel, int control, int event, int data1 = 0, int data2 = 0);
int deliverPanel(int panel, int event);
void deliverMenu(int menuBar, int item);
void deliverTick(int panel, int control);
// Drops a discarded panel from the pop-up stack.
void forgetPopup(int panel);

// ---- Live waits (ui_qt_live_wait.cpp) ----
// Installs the interface's side of the link's live waits.
void installLiveWait();
// True while a busy link lets the interface repaint: timer ticks and close
// requests that arrive then are held back (defer) and run from the event loop
// once the link is free.
bool holdingEvents();
void defer(std::function<void()> action);

// ---- Readings (ui_qt_values.cpp) ----
// Shows or clears the stale look of every value the panel and its tab pages read.
void markReadingsStale(int panel, bool stale);

// Tab-separated text of a table's selected cells (all cells when none is
// selected), headed by their column labels (the circuit numbers) and each row
// by its label (quantity and unit), as shown; also put on the clipboard.
QString tableText(const Control& table);
void copyTableSelection(const Control& table);

// ---- Building (ui_qt_loader.cpp) ----
// Button, menu, frame and tab captions: '&' would mark a shortcut letter, and
// the program's texts mean it literally. uncaption gives the text back without
// the shortcut letter's mark that the window may have added (mnemonics).
QString caption(const QString& text);
QString uncaption(const QString& text);
// A new top-level panel window with a client area of the given size.
Panel& createWindowPanel(const QString& title, int width, int height);
// Builds one control from its resource description onto `panel`; false with
// `error` set when the description is unusable.
bool createControl(Panel& panel, const QJsonObject& spec, QString& error);
void placeLabel(Control& control);
// An image file looked up in the working directory, then the program's.
QString locateFile(const QString& name);

// ---- Charts (ui_qt_chart.cpp) ----
// The body of a "chart" control.
QWidget* makeChart(QWidget* parent);

// ---- Text boxes and lists (ui_qt_text_box.cpp, ui_qt_list.cpp) ----
QWidget* makeTextBox(QWidget* parent, int maxLines);
// A list's body; a commit goes to (panel, control) when the operator selects a row.
QWidget* makeList(QWidget* parent, int panel, int control);
// The selected row from 0, or -1; selecting row -1 clears the selection.
int listSelectedRow(const Control& list);
bool selectListRow(Control& list, int row);

// ---- Anchors (ui_qt_panels.cpp) ----
// Places the panel's anchored controls for the size of its content area.
void followPanelSize(int panel);

// ---- Language (ui_qt_loader.cpp) ----
// The language number (1 Spanish ... 5 Italian) panels are loaded in now.
int languageNumber();

// ---- Values (ui_qt_values.cpp) ----
QString formatNumber(double value, int precision);
// A table's column (row -1) or row (column -1) label as shown, or the text of
// a cell; a cell or label the table lacks reads "".
QString tableHeaderText(const QTableWidget& table, int row, int column);

// ---- Mnemonics (ui_qt_mnemonics.cpp) ----
// Gives the buttons and the menu bar of a top-level window their Alt+letter
// keys, from the captions they show now: one scope for the window (menu bar
// titles first, then push buttons top to bottom, left to right), one for the
// items of each menu. Checkable buttons (switches) keep theirs unmarked: their
// caption changes with their state; one whose caption stays the same in both
// states (a Pause button) carries the property kKeepsCaption set to true and
// gets its letter like any other button.
void assignMnemonics(QWidget* window);
inline constexpr char kKeepsCaption[] = "keepsCaption";
// The same again for the window holding `widget`, when that window is shown
// (a caption changed).
void refreshMnemonics(QWidget* widget);

}  // namespace uiqt
