// Private to the native Windows implementation of platform/ui.h
// (ui_win32_*.cpp): the records behind panel, control and menu-bar handles
// and the helpers the files share. As in the widget implementation, handles
// index these records, and every event asks again whether its handle is
// still valid after a callback returns (a callback may discard its panel).
//
// Windows: every panel, tab page included, is a window of the class
// kPanelClass whose GWLP_USERDATA is its handle. A control's body has the
// child id kControlIdBase + its id (ids 1 and 2 are IDOK and IDCANCEL, which
// the dialog manager sends for Enter and Escape); a menu item's command is
// kMenuIdBase + its id.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/json_reader.h"
#include "platform/ui.h"

namespace uiwin {

inline constexpr wchar_t kPanelClass[] = L"KavroPanel";
inline constexpr int kControlIdBase = 1000;
inline constexpr int kMenuIdBase = 20000;
// Posted to the message window: run what was held back during a link wait.
inline constexpr UINT kRunDeferred = WM_APP + 1;
// Sent by the tray icon to the message window.
inline constexpr UINT kTrayMessage = WM_APP + 2;
// Posted to the message window: destroy the discarded panel window wParam.
inline constexpr UINT kDestroyWindow = WM_APP + 3;

enum class Kind { Command, Toggle, Ring, Numeric, String, Text, Led, Picture, Frame, Timer, Tab, Table, Chart, TextBox, List };
enum class NumberType { Int, Unsigned, Double };

struct ChartData;  // ui_win32_chart.cpp

struct Control {
    int id = 0;
    Kind kind = Kind::Text;
    HWND body = nullptr;   // null for a timer
    HWND label = nullptr;  // its label, for kinds whose label stands outside
    HWND arrows = nullptr; // editable numeric: its up-down arrows, at the right end of its rectangle
    bool labelLeft = false;
    std::string callbackName;
    CtrlCallbackPtr callback = nullptr;
    void* callbackData = nullptr;

    std::wstring caption;           // command, frame, text, toggle: the text without a mnemonic mark
    NumberType numberType = NumberType::Double;
    int precision = 2;              // numeric and table: decimals shown
    double minimum = -1e12, maximum = 1e12, increment = 1.0;
    std::wstring units;             // numeric
    double value = 0.0;             // numeric, toggle, led, ring: the value held
    bool hasValue = true;           // numeric: false shows the dash of "never read"
    bool indicator = false;         // numeric: read-only, shows values the program reads
    bool readOnly = false;          // string
    bool commitOnEnterOnly = false;
    std::wstring onText, offText;   // toggle
    bool oneCaption = false;
    COLORREF onColor = RGB(0x2E, 0xB8, 0x4F), offColor = RGB(0x5A, 0x62, 0x6B);  // led
    bool given = false;             // led, picture: the program (or the resource) has set what it shows
    bool ringArrows = true;
    std::vector<int> ringValues;    // ring: the value of each item
    std::wstring imageFile;         // picture
    HICON image = nullptr;          // picture: shared, never destroyed here
    bool autoSize = false;          // text: follows the length of its text
    int maxLines = 0;               // text box
    std::vector<int> pages;         // tab: the page panels
    // table: cells row by row; a cell not yet given shows a dash
    int rows = 0, columns = 0;
    std::vector<double> cells;
    std::vector<bool> cellGiven;
    std::vector<std::wstring> rowLabels, columnLabels;
    bool stale = false;
    // timer
    double interval = 1.0;
    bool enabled = false;
    bool tickRunning = false, tickHeld = false, ticksDuringWaits = false;
    bool utf8 = false;
    int anchor = 0;
    RECT anchorRect{};
    SIZE anchorArea{};
    std::shared_ptr<ChartData> chart;
    bool quiet = false;             // list: the program is selecting; no commit
    std::map<std::pair<int, int>, COLORREF> cellColors;  // list: a cell's background by (row, column), from 0
    std::wstring automationName;
    std::wstring tooltip;
};

struct Panel {
    int handle = 0;
    int owner = 0;          // for a tab page: the panel holding the tab
    HWND window = nullptr;  // the top-level window, or the tab page
    std::map<int, Control> controls;
    std::string callbackName;
    PanelCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    int menuBar = 0;
    int closeControl = 0;
    bool canMinimize = true, canMaximize = false, sizable = false;
    bool readingsStale = false;
    bool mnemonicsGiven = false;
    SIZE area{};            // client size as built (logical pixels), status line apart
    int statusHeight = 0;   // logical pixels of the status line, 0 without one
    HWND statusLamp = nullptr, statusText = nullptr;
    std::wstring statusLampFile;
    std::wstring automationName;
    std::vector<HWND> disabledForPopup;
    int dpi = 0;            // top-level: the DPI its layout is made for (0: the window's own)
    HWND tooltips = nullptr;  // the tooltip window of its controls, once one has a tooltip
};

struct MenuItem {
    int id = 0;
    HMENU parent = nullptr;  // the menu holding the item
    HMENU submenu = nullptr;
    int order = 0;           // place in its menu, from 0
    std::wstring caption;    // without the mnemonic mark
    std::string callbackName;
    MenuCallbackPtr callback = nullptr;
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    HMENU bar = nullptr;
    std::map<int, MenuItem> items;
};

// ---- Registry (ui_win32_core.cpp) ----
Panel* findPanel(int handle);
Panel* panelOfWindow(HWND window);
Control* findControl(int panel, int control);
Control* controlOfWindow(HWND body, int* panel);
MenuBar* findMenuBar(int handle);
Panel& addPanel();
MenuBar& addMenuBar(int panel);
void erasePanel(int handle);
void eraseMenuBar(int handle);
bool applicationReady();
HINSTANCE instance();
HWND messageWindow();
std::vector<int> panelHandles();

// ---- Text (ui_win32_core.cpp) ----
std::wstring fromCp1252(const char* text);
std::string toCp1252(const std::wstring& text);
std::wstring fromUtf8(std::string_view text);
std::string toUtf8(const std::wstring& text);
std::wstring valueFrom(const Control& c, const char* text);
std::string valueTo(const Control& c, const std::wstring& text);
void copyOut(const std::string& text, char* value, std::size_t size);
std::wstring windowText(HWND window);

// ---- Sizes (ui_win32_core.cpp): resource pixels are 96-dpi pixels ----
int dpiOf(HWND window);
int scaled(int logical, int dpi);
int unscaled(int physical, int dpi);
HFONT uiFont(int dpi, bool bold = false, double points = 0.0);
HFONT fixedFont(int dpi);

// ---- Events (ui_win32_core.cpp) ----
int deliverCtrl(int panel, int control, int event, int data1 = 0, int data2 = 0);
int deliverPanel(int panel, int event);
void deliverMenu(int menuBar, int item);
void deliverTick(int panel, int control);
void forgetPopup(int panel);

// ---- Live waits (ui_win32_live_wait.cpp) ----
void installLiveWait();
bool holdingEvents();
void defer(std::function<void()> action);
void runDeferred();

// ---- Building (ui_win32_loader.cpp) ----
LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
Panel& createWindowPanel(const std::wstring& title, int width, int height, int left, int top);
bool createControl(Panel& panel, const JsonValue& spec, std::string& error);
void placeLabel(Panel& panel, Control& control);
std::wstring locateFile(const std::wstring& name);
HICON sharedIcon(const std::wstring& file, int size);
int languageNumber();
void setControlRect(Panel& panel, Control& c, int left, int top, int width, int height);
RECT controlRect(const Panel& panel, const Control& c);  // logical pixels

// ---- Values (ui_win32_values.cpp) ----
std::wstring formatNumber(double value, int precision);
void showNumber(Control& c);  // numeric: what it holds, as it shows it
void showToggle(Control& c);
void showTableCell(Control& c, int row, int column);
void markReadingsStale(int panel, bool stale);
// Numeric: reads what the operator typed; false (and a message) when it is
// refused, and the field shows its value again.
bool takeTyped(int panel, int control);

// ---- Mnemonics (ui_win32_mnemonics.cpp) ----
void assignMnemonics(Panel& panel);

// ---- Status line (ui_win32_status_line.cpp) ----
void layoutStatusLine(Panel& panel);

// ---- Anchors (ui_win32_panels.cpp) ----
void followPanelSize(Panel& panel);
void fitWindowToArea(Panel& panel);

// ---- Tooltips (ui_win32_tooltips.cpp) ----
// Shows `text` when the pointer rests on the control (none when empty).
void setTooltip(Panel& panel, Control& c, const std::wstring& text);

// ---- DPI changes (ui_win32_dpi.cpp) ----
// Lays the top-level panel out again for `dpi`: fonts, controls, labels,
// tab pages and the status line, from their places in 96-dpi pixels.
void relayoutForDpi(Panel& panel, int dpi);

// ---- Tray (ui_win32_tray.cpp) ----
void trayEvent(WPARAM id, LPARAM event);

// ---- Lists, text boxes, charts ----
HWND makeList(HWND parent, int childId);
HWND makeTextBox(HWND parent, int childId);
HWND makeChart(HWND parent, int childId);
void registerChartClass();
// The chart as shown, under its caption, in a new bitmap (the caller's), or nullptr.
HBITMAP chartBitmap(int panel, int control);
int listSelectedRow(const Control& list);
// Table: puts the selected rows (every row when none is) on the clipboard as
// the widget build does: a heading line, then each row's label and cells as
// shown, tab-separated.
void copyTableRows(const Control& table);
void installTableCopy(HWND list);
bool setClipboardText(const std::wstring& text);
bool selectListRow(Control& list, int row);

}  // namespace uiwin
