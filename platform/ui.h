// The program's user-interface services: panels loaded from the resource file
// "KAVRO.uir", controls addressed by integer id, attributes, events, timers,
// pop-ups and the event loop.
//
// Everything here runs on the one interface thread. Handles are ints: a panel
// handle is > 0; a negative result is a failure. Every text crossing this
// interface is Windows-1252 bytes (the text table's encoding), except the
// values of a control marked ATTR_UTF8; the platform converts to Unicode
// where it hands text to the toolkit.
//
// Two implementations exist: the widget one (ui_qt*.cpp, the program and its
// GUI tests) and a headless one (ui_none.cpp, for kavro-cli), where panels
// cannot be loaded and pop-ups are written to standard error.
#pragma once

#include <cstddef>

#include "platform/callbacks.h"

// ---- Events delivered to control, panel and menu callbacks -----------------
enum UiEvent {
    EVENT_COMMIT = 1,      // a button pressed, a value changed, Enter in a field
    EVENT_LEFT_CLICK = 3,  // delivered before the click changes a switch
    EVENT_RIGHT_CLICK = 5,
    EVENT_CLOSE = 11,      // the window's close box (panel callback)
    EVENT_TIMER_TICK = 15,
};

// ---- Attributes ----------------------------------------------------------
enum UiAttribute {
    ATTR_DIMMED = 500,          // int 0/1: greyed out and not operable
    ATTR_CALLBACK_NAME = 513,   // text: read-only, the bound callback's name
    ATTR_VISIBLE = 530,         // int 0/1
    ATTR_LEFT = 531,            // int, pixels
    ATTR_TOP = 532,             // int, pixels
    ATTR_WIDTH = 533,           // int, pixels
    ATTR_HEIGHT = 540,          // int, pixels
    ATTR_TITLE = 573,           // text: panel title
    ATTR_CLOSE_CTRL = 580,      // int: control whose commit the close box stands for (0 none)
    ATTR_CAN_MINIMIZE = 599,    // int 0/1, panel
    ATTR_CAN_MAXIMIZE = 600,    // int 0/1, panel
    ATTR_SIZABLE = 601,         // int 0/1, panel: the operator can make the window larger (see Anchors)
    ATTR_CTRL_VAL = 630,        // the control's value (number or text)
    ATTR_LABEL_TEXT = 641,      // text: label beside a control, caption of a button
    ATTR_RING_ARROWS = 700,     // int 0/1: a ring shows increment arrows
    ATTR_IMAGE_FILE = 1050,     // text: picture control's image file
    ATTR_MENU_NAME = 1060,      // text: menu item caption (SetMenuBarAttribute)
    ATTR_INTERVAL = 1270,       // double, seconds: timer interval
    ATTR_ENABLED = 1271,        // int 0/1: timer enabled
    // int 0/1, panel: every value the panel shows from the meter (read-only
    // numeric fields and table cells, tab pages included) is marked stale
    // (greyed): it is the last one read and no longer being refreshed.
    ATTR_READINGS_STALE = 20001,
    // text: the name a panel or control is known by to tests and accessibility
    // tools; until set "panel_<handle>" or "ctrl_<id>".
    ATTR_AUTOMATION_NAME = 20002,
    // int, control: how it follows a sizable panel's size, a sum of the
    // UiAnchor flags below; 0 (the default) keeps it as it was placed.
    ATTR_ANCHOR = 20003,
    // int, text box: the most lines it keeps; the oldest go first. 0: no limit.
    ATTR_MAX_LINES = 20004,
    // int 0/1, control: its value, ring items and list cells are UTF-8, not
    // Windows-1252 (names of files and devices, which Windows-1252 cannot
    // always hold, and signs such as an arrow); its label stays Windows-1252.
    ATTR_UTF8 = 20005,
    // int 0/1, timer: it ticks while the link waits too, instead of being
    // held back to the end of the transaction. Only for a callback that draws
    // what it was handed and never uses the link or shows a pop-up.
    ATTR_TICKS_DURING_LINK_WAITS = 20006,
};

// ---- Anchors (ATTR_ANCHOR) ------------------------------------------------
// A sizable panel (ATTR_SIZABLE 1) can be made larger than it was built, not
// smaller. When it changes size, an anchored control changes with it by as
// much as the panel has grown since the anchor was set: in size, in
// position, or both.
enum UiAnchor {
    ANCHOR_GROWS_WIDE = 1,   // its width follows the panel's
    ANCHOR_GROWS_TALL = 2,   // its height follows the panel's
    ANCHOR_MOVES_RIGHT = 4,  // it moves with the panel's right edge
    ANCHOR_MOVES_DOWN = 8,   // it moves with the panel's bottom edge
};

// ---- Control styles for controls made at run time (NewCtrl) ---------------
// The label of a field (string, ring, list, text box) stands above it; a
// button's label is its caption.
enum UiCtrlStyle {
    CTRL_STRING = 100,         // an editable line of text; commit on Enter
    CTRL_COMMAND_BUTTON = 200,
    // A button that stays down while its value is 1, under one caption (its
    // label) in both states; like a switch: a left click, then a commit.
    CTRL_TOGGLE_BUTTON = 210,
    CTRL_RING = 301,
    CTRL_TEXT_MSG = 400,       // a static text; its value is the text shown
    CTRL_TEXT_BOX = 410,       // lines of read-only text (see Text boxes)
    CTRL_CHART = 900,          // a chart of values over time (see Charts)
    CTRL_LIST = 910,           // rows of text under column headings (see Lists)
    CTRL_TIMER = 1000,         // not shown; ticks every ATTR_INTERVAL seconds while ATTR_ENABLED (starts disabled, 1 s)
};

// Position argument of NewPanel meaning "centre on the screen".
constexpr int VAL_AUTO_CENTER = -1;
// Cursor for SetMouseCursor: the default arrow.
constexpr int VAL_DEFAULT_CURSOR = -1;

// A table cell, column and row counted from 1.
struct Point {
    int x;  // column
    int y;  // row
};
inline Point MakePoint(int column, int row) { return Point{column, row}; }

// ---- Panels ----------------------------------------------------------------
// Loads panel `resourceId` of the resource file `fileName` (looked up in the
// program's directory unless the name has a directory part). parent 0 makes a
// top-level window. Result: a new handle > 0, or a negative code; the reason is
// then in UI_LastError(). The panel starts hidden; its timers start with the
// interval and enabled state the resource gives them.
int LoadPanel(int parent, const char* fileName, int resourceId);
// Language of the resource file's own texts (titles, captions, labels, notes,
// tooltips, ring items, table headers, tab pages, menu items) in panels
// loaded from now on: language number 1 Spanish, 2 English, 3 German,
// 4 Portuguese, 5 Italian; any other number English. Panels already open keep
// their texts, except those loaded before the first call, while the
// operator's language was not known yet: there the first call puts in its
// language every resource text the program has not replaced. Until then the
// texts are English.
void UI_SetResourceLanguage(int languageNumber);
int DisplayPanel(int panel);
int HidePanel(int panel);
// Destroys the panel, its controls, tab pages and timers. Pending ticks of its
// timers are not delivered afterwards.
int DiscardPanel(int panel);
// A panel built at run time; a position of VAL_AUTO_CENTER centres it.
int NewPanel(int parent, const char* title, int top, int left, int height, int width);
// A control built at run time; result is its id on that panel.
int NewCtrl(int panel, int style, const char* label, int top, int left);
int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void* callbackData);
// Modal pop-up: shows the panel above all others and returns at once; events
// reach it through the running loop or ProcessSystemEvents.
int InstallPopup(int panel);
// Removes (hides) the active pop-up; the argument is ignored (0 by convention).
int RemovePopup(int ignored);
// The panel of tab page `page` (from 0) of tab control `tab`.
int GetPanelHandleFromTabPage(int panel, int tab, int page, int* pagePanel);
// The menu bar of a panel (> 0), or a negative code if it has none.
int GetPanelMenuBar(int panel);

// ---- Attributes and values ------------------------------------------------
// The setters accept int, double or text according to the attribute; text is
// Windows-1252. ATTR_CTRL_VAL takes a number for numeric, ring, switch, LED and
// table controls and a text for text controls. Result 0, or negative.
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* value);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);
// Text attributes: at most size-1 bytes plus a terminator.
int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, const char* value);
int GetPanelAttribute(int panel, int attribute, int* value);
int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size);
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char* value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, char* value, std::size_t size);
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, double value);
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, double* value);

int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, unsigned* value);
int GetCtrlVal(int panel, int control, float* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, char* value, std::size_t size);
int SetTableCellVal(int panel, int control, Point cell, double value);
int GetTableCellVal(int panel, int control, Point cell, double* value);
// Appends (index -1) or inserts an item into a ring.
int InsertListItem(int panel, int control, int index, const char* label, int value);
int ClearListCtrl(int panel, int control);
// Restarts a timer's interval from now, whether it is enabled or not.
int ResetTimer(int panel, int control);

// ---- Event loop -------------------------------------------------------------
// Dispatches callbacks until QuitUserInterface; returns the value given to it.
// Nestable: each call runs until the next QuitUserInterface.
int RunUserInterface();
int QuitUserInterface(int value);
// Dispatches pending interface events (timers included) and returns.
int ProcessSystemEvents();

// ---- Pop-ups -------------------------------------------------------------
// Both wait for the operator; interface events (timers included) go on
// meanwhile. ConfirmPopup: 1 for yes, 0 for no.
int MessagePopup(const char* title, const char* message);
int ConfirmPopup(const char* title, const char* message);
// A yes/no question that Escape and the window's close box answer neither:
// 1 yes, 0 no, -1 Escape or closed (and without anyone to answer).
int ConfirmOrEscapePopup(const char* title, const char* message);
void SetMouseCursor(int cursor);

// ---- Typed numbers ------------------------------------------------------------
// An editable numeric field reads what the operator types as the window's
// language writes numbers: "." before the decimals in English, "," in the
// other four; the other mark, a thousands separator, an exponent, more
// decimals than the field shows or a value outside its range is refused with
// a message (MessagePopup) and the field keeps its value (platform/typed_number.h).
// The message's texts, Windows-1252, with markers: %1 the field's name, %2
// what was typed, %3 the decimal separator the field takes, %4 the decimals it
// shows, %5 and %6 its lowest and highest value, %7 an example of a number it
// takes, %8 the character that reads two ways. `keeps` (%1 the value shown)
// follows on its own line. Until set: English.
struct NumberEntryTexts {
    const char* title;
    const char* notANumber;
    const char* ambiguous;
    const char* notWhole;
    const char* tooManyDecimals;
    const char* outOfRange;
    const char* keeps;
};
void UI_SetNumberEntryTexts(const NumberEntryTexts& texts);

// ---- Status line -------------------------------------------------------------
// A strip along the bottom of a top-level panel: a lamp and a line of text
// that wraps to the panel's width; the window grows by the strip's height.
// Read-only numeric fields and table cells show a dash until the program gives
// them a value, so a window says plainly what it has not read.
int UI_AddStatusLine(int panel);
// lampFile: an image file (the link indicator's icons), or nullptr or "" for
// no lamp; each file is read once. text: Windows-1252.
int UI_SetStatusLine(int panel, const char* lampFile, const char* text);
// The line's text (Windows-1252), as shown.
int UI_GetStatusLine(int panel, char* text, std::size_t size);

// ---- Charts ------------------------------------------------------------------
// A control of kind "chart": series of values over time with a time axis, one
// value axis per unit, a legend, zoom (mouse wheel) and pan (drag) in time,
// and the values under the mouse pointer. A double click (or Home) returns to
// showing all the data, following new points as they come.
// Times are seconds since 1970-01-01 UTC; a NaN value is a gap, where the
// line breaks. However many points a series holds, the chart draws at most a
// few per pixel column (the minimum and maximum of each).
int UI_ChartClear(int panel, int control);
// A new series; result its index (from 0), or negative. name and unit
// (Windows-1252) show in the legend; series with the same unit share an axis.
int UI_ChartAddSeries(int panel, int control, const char* name, const char* unit);
int UI_ChartAppend(int panel, int control, int series, const double* times, const double* values, int count);
// Forgets every point of every series older than `time`.
int UI_ChartDropBefore(int panel, int control, double time);
// Shows times from..to; from >= to: all the data, following new points.
int UI_ChartSetTimeRange(int panel, int control, double from, double to);
int UI_ChartGetTimeRange(int panel, int control, double* from, double* to);
// Text (Windows-1252, lines split at '\n') written above the chart in its
// PNG exports only, such as what is plotted, when and in which time zone.
int UI_ChartSetCaption(int panel, int control, const char* caption);
// Writes the chart as it is shown, under its caption, to a PNG file (name in
// the local encoding).
int UI_ChartExportPng(int panel, int control, const char* fileName);

// ---- Text boxes ----------------------------------------------------------------
// A control of kind "text box": lines of text the operator reads, selects and
// copies but does not edit, in a fixed-width font, each line on one row
// (scrolled sideways, never wrapped). SetCtrlVal (text) replaces all of it
// and "" empties it; GetCtrlVal gives it all, lines joined by '\n'.
// Appends lines (Windows-1252, split at '\n') at the end; a box scrolled to
// its end stays there. ATTR_MAX_LINES drops the oldest beyond that many.
int UI_TextBoxAppend(int panel, int control, const char* lines);
// Puts on the clipboard what the operator selected in the box, or all of its
// text when nothing is selected.
int UI_TextBoxCopy(int panel, int control);
// The length in bytes of the box's text as GetCtrlVal gives it (the buffer
// it needs is one more).
int UI_TextBoxLength(int panel, int control, std::size_t* length);

// ---- Lists --------------------------------------------------------------------
// A control of kind "list": rows of text (Windows-1252) under column
// headings, the operator selecting one row at a time. The columns fit their
// texts and the last one takes the width left. Its value (GetCtrlVal, int)
// is the selected row, from 0, or -1 when none; SetCtrlVal selects one. A
// commit is delivered when the operator selects a row. ClearListCtrl removes
// the rows; UI_GetTableCellText reads a cell (column and row from 1, row 0
// the heading).
int UI_ListSetColumns(int panel, int control, const char* const* headings, int count);
// Appends a row of `count` cells (missing ones are empty).
int UI_ListAddRow(int panel, int control, const char* const* cells, int count);
// Replaces the cells of row `row` (from 0) in place: the selection and the
// scroll position stay.
int UI_ListSetRow(int panel, int control, int row, const char* const* cells, int count);
// The background of a cell (column and row from 1) as 0xRRGGBB; -1 returns
// it to the list's own. A colour never says anything alone: the cell's text
// says it too.
int UI_ListSetCellColor(int panel, int control, Point cell, int rgb);

// ---- File selection ------------------------------------------------------------
// Asks the operator for a file: save 1 for a file to write (the default name
// proposed), 0 for an existing one to open. filter: e.g. "CSV (*.csv)".
// Result 1 with the path in `path` (local encoding), 0 cancelled, negative on
// failure.
int FileSelectPopup(const char* defaultName, const char* filter, const char* title, int save, char* path,
                    std::size_t size);
// Test seam: when set, FileSelectPopup calls it instead of showing a dialog.
using FileSelectHookPtr = int (*)(int save, const char* title, char* path, std::size_t size);
void UI_SetFileSelectHook(FileSelectHookPtr hook);

// ---- Readings as text (copying and exporting) ----------------------------------
// What a control shows as its value, as text (Windows-1252): a numeric
// field's number without its unit, a LED's "1" or "0", a string or text
// control's text, a picture's image file name. "" for a value the program has
// not given yet: a numeric field's dash, a LED or picture as the resource file
// left it.
int UI_GetShownValue(int panel, int control, char* text, std::size_t size);
// A numeric field's unit, shown after its number ("" when it has none).
int UI_GetUnits(int panel, int control, char* text, std::size_t size);
// A table cell as shown, "" before its first value; row 0 gives the column's
// label (the circuit number), column 0 the row's label.
int UI_GetTableCellText(int panel, int control, Point cell, char* text, std::size_t size);
// Puts a text (Windows-1252) on the clipboard.
int UI_SetClipboardText(const char* text);

// ---- Tray icon ----------------------------------------------------------------
enum { ATTR_TRAY_ICOFILE = 5004 };
using TrayIconCallbackPtr = int (*)(int iconHandle, int event, int eventData);
// Icon files are looked up in the working directory, then the program's
// directory. Installing fails (negative) where the desktop has no tray.
int WT_InstallSysTrayIcon(const char* iconFile, const char* toolTip, TrayIconCallbackPtr callback, int* iconHandle);
int WT_SetTrayIconAttr(int iconHandle, int attribute, const char* value);
int WT_RemoveSysTrayIcon(int iconHandle);

// ---- Platform start and diagnostics -----------------------------------------
// Initialises the toolkit (argc/argv as main got them). 1 on success, 0 on failure.
int InitUserInterface(int argc, char* argv[]);
// Text of the last LoadPanel failure (file and fault), Windows-1252.
const char* UI_LastError();

// ---- Test seams -------------------------------------------------------------
// When a popup hook is set, MessagePopup and ConfirmPopup call it instead of
// showing a window; its result is ConfirmPopup's answer. kind 0 message, 1
// confirmation, 2 ConfirmOrEscapePopup's question (-1 for Escape). Texts are
// Windows-1252 as the caller passed them.
using PopupHookPtr = int (*)(int kind, const char* title, const char* message);
void UI_SetPopupHook(PopupHookPtr hook);
// Observer of every tray image change (after the change is applied or
// attempted), for tests and diagnostics; nullptr removes it.
using TrayObserverPtr = void (*)(int iconHandle, const char* iconFile);
void UI_SetTrayObserver(TrayObserverPtr observer);
// The toolkit object behind a control or panel, for tests that click real
// widgets: a QWidget* cast to void*, or nullptr.
void* UI_WidgetOf(int panel, int control);
