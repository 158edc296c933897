// The notification-area (tray) icon of the native Windows interface, through
// Shell_NotifyIcon. Each icon file is read once and kept (the light changes
// several times a transaction); a file that cannot be read leaves the image
// that was there. The icon's mouse messages reach the message window.
#include "platform/ui_win32_internal.h"

#include <shellapi.h>

namespace {

struct TrayIcon {
    TrayIconCallbackPtr callback = nullptr;
};

std::map<int, TrayIcon> icons;
int lastIconHandle = 0;
TrayObserverPtr trayObserver = nullptr;

void notify(int handle, const char* file) {
    if (trayObserver != nullptr) trayObserver(handle, file);
}

NOTIFYICONDATAW dataOf(int handle) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = uiwin::messageWindow();
    data.uID = static_cast<UINT>(handle);
    return data;
}

HICON trayImage(const char* file) {
    return uiwin::sharedIcon(uiwin::fromCp1252(file), GetSystemMetrics(SM_CXSMICON));
}

}  // namespace

namespace uiwin {

// The icon's mouse events, as the message window receives them.
void trayEvent(WPARAM id, LPARAM event) {
    auto it = icons.find(static_cast<int>(id));
    if (it != icons.end() && it->second.callback != nullptr)
        it->second.callback(static_cast<int>(id), static_cast<int>(LOWORD(event)), 0);
}

}  // namespace uiwin

int WT_InstallSysTrayIcon(const char* iconFile, const char* toolTip, TrayIconCallbackPtr callback, int* iconHandle) {
    if (iconHandle != nullptr) *iconHandle = 0;
    if (!uiwin::applicationReady()) {
        notify(0, iconFile);
        return -1;
    }
    const int handle = ++lastIconHandle;
    NOTIFYICONDATAW data = dataOf(handle);
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = uiwin::kTrayMessage;
    if (HICON image = trayImage(iconFile)) {
        data.hIcon = image;
        data.uFlags |= NIF_ICON;
    }
    const std::wstring tip = uiwin::fromCp1252(toolTip);
    lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(sizeof data.szTip / sizeof data.szTip[0]));
    // Where the desktop has no notification area, there is nowhere to put it.
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        notify(0, iconFile);
        return -1;
    }
    icons[handle].callback = callback;
    if (iconHandle != nullptr) *iconHandle = handle;
    notify(handle, iconFile);
    return 0;
}

int WT_SetTrayIconAttr(int iconHandle, int attribute, const char* value) {
    if (attribute != ATTR_TRAY_ICOFILE) return -1;
    int result = -1;
    HICON image = icons.count(iconHandle) != 0 ? trayImage(value) : nullptr;
    if (image != nullptr) {
        NOTIFYICONDATAW data = dataOf(iconHandle);
        data.uFlags = NIF_ICON;
        data.hIcon = image;
        if (Shell_NotifyIconW(NIM_MODIFY, &data)) result = 0;
    }
    notify(iconHandle, value);
    return result;
}

int WT_RemoveSysTrayIcon(int iconHandle) {
    auto it = icons.find(iconHandle);
    if (it == icons.end()) return -1;
    NOTIFYICONDATAW data = dataOf(iconHandle);
    Shell_NotifyIconW(NIM_DELETE, &data);
    icons.erase(it);
    return 0;
}

void UI_SetTrayObserver(TrayObserverPtr observer) { trayObserver = observer; }
