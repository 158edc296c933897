// The file selection pop-up of the native Windows interface: the desktop's
// own Open and Save As dialogs.
#include <vector>

#include "platform/ui_win32_internal.h"

#include <commdlg.h>

namespace {
FileSelectHookPtr fileSelectHook = nullptr;

// "CSV (*.csv)" -> "CSV (*.csv)\0*.csv\0", the dialog's pairs of a name and
// its patterns; without a pattern in brackets every file is shown.
std::wstring filterPairs(const std::wstring& filter) {
    std::wstring pattern = L"*.*";
    const std::size_t open = filter.rfind(L'('), close = filter.rfind(L')');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open + 1) {
        pattern = filter.substr(open + 1, close - open - 1);
        for (wchar_t& ch : pattern)
            if (ch == L' ') ch = L';';
    }
    std::wstring out = (filter.empty() ? std::wstring(L"*.*") : filter) + L'\0' + pattern + L'\0';
    return out + L'\0';
}

}  // namespace

void UI_SetFileSelectHook(FileSelectHookPtr hook) { fileSelectHook = hook; }

int FileSelectPopup(const char* defaultName, const char* filter, const char* title, int save, char* path,
                    std::size_t size) {
    if (path == nullptr || size == 0) return -1;
    if (fileSelectHook != nullptr) return fileSelectHook(save, title != nullptr ? title : "", path, size);
    if (!uiwin::applicationReady()) return -1;
    std::vector<wchar_t> chosen(32768, L'\0');
    const std::wstring start = uiwin::fromUtf8(defaultName != nullptr ? defaultName : "");
    if (start.size() < chosen.size()) std::copy(start.begin(), start.end(), chosen.begin());
    const std::wstring pairs = filterPairs(uiwin::fromCp1252(filter));
    const std::wstring caption = uiwin::fromCp1252(title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    HWND active = GetActiveWindow();
    dialog.hwndOwner = uiwin::panelOfWindow(active) != nullptr ? active : nullptr;
    dialog.lpstrFilter = pairs.c_str();
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | (save != 0 ? OFN_OVERWRITEPROMPT : (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
    const BOOL ok = save != 0 ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!ok) return CommDlgExtendedError() == 0 ? 0 : -1;
    // The local encoding of this program's file names is UTF-8 (platform/paths.h).
    const std::string local = uiwin::toUtf8(chosen.data());
    if (local.size() >= size) return -2;
    uiwin::copyOut(local, path, size);
    return 1;
}
