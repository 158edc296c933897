// The system-tray icon. Each icon file is read once (working directory first,
// then the program's directory) and kept: the light changes several times a
// transaction. A file that cannot be read leaves the image that was there,
// and is tried again at its next use.
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

#include <map>

#include "platform/ui_qt_internal.h"

namespace {

struct TrayIcon {
    QSystemTrayIcon* icon = nullptr;
    TrayIconCallbackPtr callback = nullptr;
};

std::map<int, TrayIcon> icons;
int lastIconHandle = 0;
TrayObserverPtr trayObserver = nullptr;

void notify(int handle, const char* file) {
    if (trayObserver != nullptr) trayObserver(handle, file);
}

}  // namespace

int WT_InstallSysTrayIcon(const char* iconFile, const char* toolTip, TrayIconCallbackPtr callback, int* iconHandle) {
    if (iconHandle != nullptr) *iconHandle = 0;
    if (!uiqt::applicationReady() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        notify(0, iconFile);
        return -1;
    }
    const int handle = ++lastIconHandle;
    TrayIcon& tray = icons[handle];
    tray.icon = new QSystemTrayIcon(qApp);
    tray.callback = callback;
    if (const QIcon* image = uiqt::sharedIcon(uiqt::fromCp1252(iconFile))) tray.icon->setIcon(*image);
    tray.icon->setToolTip(uiqt::fromCp1252(toolTip));
    QObject::connect(tray.icon, &QSystemTrayIcon::activated, tray.icon,
                     [handle](QSystemTrayIcon::ActivationReason reason) {
                         auto it = icons.find(handle);
                         if (it != icons.end() && it->second.callback != nullptr)
                             it->second.callback(handle, static_cast<int>(reason), 0);
                     });
    tray.icon->show();
    if (iconHandle != nullptr) *iconHandle = handle;
    notify(handle, iconFile);
    return 0;
}

int WT_SetTrayIconAttr(int iconHandle, int attribute, const char* value) {
    if (attribute != ATTR_TRAY_ICOFILE) return -1;
    auto it = icons.find(iconHandle);
    int result = -1;
    const QIcon* image = it != icons.end() ? uiqt::sharedIcon(uiqt::fromCp1252(value)) : nullptr;
    if (image != nullptr) {
        it->second.icon->setIcon(*image);
        result = 0;
    }
    notify(iconHandle, value);
    return result;
}

int WT_RemoveSysTrayIcon(int iconHandle) {
    auto it = icons.find(iconHandle);
    if (it == icons.end()) return -1;
    it->second.icon->hide();
    it->second.icon->deleteLater();
    icons.erase(it);
    return 0;
}

void UI_SetTrayObserver(TrayObserverPtr observer) { trayObserver = observer; }
