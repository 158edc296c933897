// The headless user interface (kavro-cli): no panels can be loaded or built,
// attribute calls fail, and messages go to standard error as UTF-8 so that a
// script's log shows what the operator would have read.
#include <cstdio>
#include <string>

#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_chart_view.h"

namespace {
// Null until UI_SetPopupHook gives it a function. MessagePopup, ConfirmPopup and
// ConfirmOrEscapePopup look here first and write to standard error only while it is null. No lock
// protects it, which is enough as long as callers keep to the one interface thread.
PopupHookPtr popupHook = nullptr;
TrayObserverPtr trayObserver = nullptr;
// Static storage, so the pointer UI_LastError hands out stays valid for the whole run and the
// caller must not free it.
const char kNoWindows[] = "no windows in this program";

// Passes the handle and the file name on as received, so an observer has to accept whatever the
// tray calls were given, a null name included.
void notifyTray(int iconHandle, const char* iconFile) {
    if (trayObserver != nullptr) trayObserver(iconHandle, iconFile);
}
}  // namespace

// A negative code is the interface's failure result; a caller that then asks UI_LastError for the
// reason gets kNoWindows.
int LoadPanel(int, const char*, int) { return -1; }
void UI_SetResourceLanguage(int) {}
void UI_SetNumberEntryTexts(const NumberEntryTexts&) {}
int DisplayPanel(int) { return -1; }
int HidePanel(int) { return -1; }
int DiscardPanel(int) { return -1; }
int NewPanel(int, const char*, int, int, int, int) { return -1; }
int NewCtrl(int, int, const char*, int, int) { return -1; }
int InstallCtrlCallback(int, int, CtrlCallbackPtr, void*) { return -1; }
int InstallPopup(int) { return -1; }
int RemovePopup(int) { return -1; }
// Panel handles are greater than 0, so the 0 stored here can't be mistaken for a page if the
// caller overlooks the result.
int GetPanelHandleFromTabPage(int, int, int, int* pagePanel) {
    if (pagePanel != nullptr) *pagePanel = 0;
    return -1;
}
int GetPanelMenuBar(int) { return -1; }

int SetCtrlAttribute(int, int, int, int) { return -1; }
int SetCtrlAttribute(int, int, int, double) { return -1; }
int SetCtrlAttribute(int, int, int, const char*) { return -1; }
// The numeric getters leave *value untouched, so a caller must test the result or initialise its
// variable first.
int GetCtrlAttribute(int, int, int, int*) { return -1; }
int GetCtrlAttribute(int, int, int, double*) { return -1; }
// Leaves an empty, terminated string, so a buffer printed without testing the result is still
// valid text. A size of 0 has no room even for the terminator, hence the check before writing.
int GetCtrlAttribute(int, int, int, char* value, std::size_t size) {
    if (value != nullptr && size > 0) value[0] = '\0';
    return -1;
}
int SetPanelAttribute(int, int, int) { return -1; }
int SetPanelAttribute(int, int, const char*) { return -1; }
int GetPanelAttribute(int, int, int*) { return -1; }
int GetPanelAttribute(int, int, char* value, std::size_t size) {
    if (value != nullptr && size > 0) value[0] = '\0';
    return -1;
}
int SetMenuBarAttribute(int, int, int, const char*) { return -1; }
int GetMenuBarAttribute(int, int, int, char* value, std::size_t size) {
    if (value != nullptr && size > 0) value[0] = '\0';
    return -1;
}
int SetTableCellAttribute(int, int, Point, int, double) { return -1; }
int GetTableCellAttribute(int, int, Point, int, double*) { return -1; }

int SetCtrlVal(int, int, int) { return -1; }
int SetCtrlVal(int, int, double) { return -1; }
int SetCtrlVal(int, int, const char*) { return -1; }
int GetCtrlVal(int, int, int*) { return -1; }
int GetCtrlVal(int, int, unsigned*) { return -1; }
int GetCtrlVal(int, int, float*) { return -1; }
int GetCtrlVal(int, int, double*) { return -1; }
int GetCtrlVal(int, int, char* value, std::size_t size) {
    if (value != nullptr && size > 0) value[0] = '\0';
    return -1;
}
int SetTableCellVal(int, int, Point, double) { return -1; }
int GetTableCellVal(int, int, Point, double*) { return -1; }
int InsertListItem(int, int, int, const char*, int) { return -1; }
int ClearListCtrl(int, int) { return -1; }
int ResetTimer(int, int) { return -1; }

// Returns at once without waiting for QuitUserInterface, whose value is dropped. Code placed after
// the loop therefore runs immediately, and no timer callback is ever dispatched from here.
int RunUserInterface() { return 0; }
int QuitUserInterface(int) { return 0; }
int ProcessSystemEvents() { return 0; }

int MessagePopup(const char* title, const char* message) {
    if (popupHook != nullptr) {
        // A message has no answer, so the hook's result is ignored.
        popupHook(0, title, message);
        return 0;
    }
    // Null texts become "" because "%s" must not receive a null pointer: title "Error" with a null
    // message prints "Error: ". The converted strings are temporaries that last until the whole
    // call ends, so their c_str() pointers hold while fprintf reads them.
    std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title != nullptr ? title : "").c_str(),
                 Cp1252ToUtf8(message != nullptr ? message : "").c_str());
    return 0;
}

// No one can answer: the cautious answer is no.
int ConfirmPopup(const char* title, const char* message) {
    // Any nonzero hook result counts as yes: 5 comes back as 1, 0 stays 0.
    if (popupHook != nullptr) return popupHook(1, title, message) != 0 ? 1 : 0;
    std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title != nullptr ? title : "").c_str(),
                 Cp1252ToUtf8(message != nullptr ? message : "").c_str());
    return 0;
}

// No one can answer: the question is left unanswered.
int ConfirmOrEscapePopup(const char* title, const char* message) {
    // Unlike ConfirmPopup, the hook's result is returned unchanged, so the hook itself must keep
    // to 1, 0 or -1.
    if (popupHook != nullptr) return popupHook(2, title, message);
    std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title != nullptr ? title : "").c_str(),
                 Cp1252ToUtf8(message != nullptr ? message : "").c_str());
    return -1;
}

void SetMouseCursor(int) {}

int WT_InstallSysTrayIcon(const char* iconFile, const char*, TrayIconCallbackPtr, int* iconHandle) {
    if (iconHandle != nullptr) *iconHandle = 0;
    // The observer is told of the attempt although installing fails; it sees handle 0 with the
    // requested file.
    notifyTray(0, iconFile);
    return -1;
}
int WT_SetTrayIconAttr(int iconHandle, int attribute, const char* value) {
    // Only a change of the icon file is reported; other attributes just fail.
    if (attribute == ATTR_TRAY_ICOFILE) notifyTray(iconHandle, value);
    return -1;
}
int WT_RemoveSysTrayIcon(int) { return -1; }

// Here 1 means success, unlike the 0-or-negative results elsewhere, so a program that tests it
// carries on without windows.
int InitUserInterface(int, char*[]) { return 1; }
const char* UI_LastError() { return kNoWindows; }

void UI_SetPopupHook(PopupHookPtr hook) { popupHook = hook; }
void UI_SetTrayObserver(TrayObserverPtr observer) { trayObserver = observer; }
void* UI_WidgetOf(int, int) { return nullptr; }

int UI_AddStatusLine(int) { return -1; }
int UI_SetStatusLine(int, const char*, const char*) { return -1; }
int UI_GetStatusLine(int, char* text, std::size_t size) {
    if (text != nullptr && size > 0) text[0] = '\0';
    return -1;
}

int UI_ChartClear(int, int) { return -1; }
int UI_ChartAddSeries(int, int, const char*, const char*) { return -1; }
int UI_ChartAppend(int, int, int, const double*, const double*, int) { return -1; }
int UI_ChartDropBefore(int, int, double) { return -1; }
int UI_ChartSetTimeRange(int, int, double, double) { return -1; }
int UI_ChartGetTimeRange(int, int, double*, double*) { return -1; }
int UI_ChartSetCaption(int, int, const char*) { return -1; }
int UI_ChartExportPng(int, int, const char*) { return -1; }
int UI_ChartSetSeriesVisible(int, int, int, int) { return -1; }
int UI_ChartGetSeriesVisible(int, int, int, int*) { return -1; }
int UI_ChartZoomValues(int, int, double) { return -1; }
int UI_ChartSetMarks(int, int, const double*, const char* const*, int) { return -1; }
// Negative means failure, distinct from 0 for a cancelled dialog; `path` is not written.
int FileSelectPopup(const char*, const char*, const char*, int, char*, std::size_t) { return -1; }
void UI_SetFileSelectHook(FileSelectHookPtr) {}
int UI_GetShownValue(int, int, char*, std::size_t) { return -1; }
int UI_GetUnits(int, int, char*, std::size_t) { return -1; }
int UI_GetTableCellText(int, int, Point, char*, std::size_t) { return -1; }
int UI_SetClipboardText(const char*) { return -1; }
int UI_TextBoxAppend(int, int, const char*) { return -1; }
int UI_TextBoxCopy(int, int) { return -1; }
int UI_TextBoxLength(int, int, std::size_t* length) {
    // With length 0, a caller allocating one byte more gets a 1-byte buffer, exactly what the text
    // GetCtrlVal needs for its terminator.
    if (length != nullptr) *length = 0;
    return -1;
}
int UI_ListSetColumns(int, int, const char* const*, int) { return -1; }
int UI_ListAddRow(int, int, const char* const*, int) { return -1; }
int UI_ListSetRow(int, int, int, const char* const*, int) { return -1; }
int UI_ListSetCellColor(int, int, Point, int) { return -1; }
