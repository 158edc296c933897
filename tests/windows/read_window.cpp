// A test helper for the window program under Wine: finds a shown top-level
// window by its title and prints what it shows, read through the Win32 API
// as an accessibility tool would; or sends it an Alt+letter key.
//
//   read_window TITLE [SECONDS]    waits up to SECONDS (default 20) for the
//                                  window, then prints one line per control:
//                                  CLASS<TAB>ID<TAB>TEXT, and for a list-view
//                                  one line per row: list<TAB>ID<TAB>ROW<TAB>
//                                  CELL<TAB>CELL... (row 0: the headings)
//                                  and columns<TAB>ID<TAB>WIDTH:TEXT... (each
//                                  column's width and its heading's, pixels)
//                                  and one line per tooltip of a control:
//                                  tooltip<TAB>ID<TAB>TEXT; a drop-down
//                                  list's items: ring<TAB>ID<TAB>ITEM...
//   read_window --alt LETTER TITLE posts Alt+LETTER to the window
//   read_window --menu ID TITLE    chooses menu item ID (of KAVRO.uir)
//   read_window --click ID TITLE   presses the button of control ID
//   read_window --escape TITLE     what Escape does in the window
//   read_window --arrow ID:up|down TITLE
//                                  clicks the arrow buttons of numeric field ID
//   read_window --file PATH        types PATH into the program's open file
//                                  dialog and presses OK
//   read_window --copy ID TITLE    gives the shown table ID the keyboard
//                                  focus and types Ctrl+C, then prints the
//                                  clipboard
//   read_window --click-at ID:X,Y TITLE
//                                  clicks the left mouse button at X,Y of
//                                  control ID (pixels of its client area)
//   read_window --pixels ID TITLE  prints how many pixels of each colour
//                                  control ID shows on the screen, one line
//                                  a colour: colour<TAB>RRGGBB<TAB>COUNT,
//                                  then digest<TAB>HASH of the whole picture
//   read_window --dpi DPI TITLE    tells the window it is now on a monitor
//                                  of DPI dots per inch (WM_DPICHANGED), then
//                                  prints each control's place and font
//                                  height: place<TAB>ID<TAB>X Y W H<TAB>FONT
//
// Texts are printed as UTF-8. The list-view's items live in the other
// process: they are read through a buffer allocated there. Exit status 0 when
// the window was found, 1 when not, 2 on a usage error.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

std::wstring textOf(HWND w) {
    // WM_GETTEXT reaches into the other process for us (the system copies the text).
    const LRESULT n = SendMessageW(w, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const LRESULT got = SendMessageW(w, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

struct Search {
    std::wstring title;
    const wchar_t* cls;  // or nullptr: a window of this class, whatever its title
    HWND found = nullptr;
};

BOOL CALLBACK matchTitle(HWND w, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t cls[64] = {};
    if (search->cls != nullptr) GetClassNameW(w, cls, 63);
    if (IsWindowVisible(w) && (search->cls != nullptr ? std::wcscmp(cls, search->cls) == 0 : textOf(w) == search->title)) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(const std::wstring& title, double seconds, const wchar_t* cls = nullptr) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
    for (;;) {
        Search search{title, cls};
        EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || GetTickCount64() >= until) return search.found;
        Sleep(100);
    }
}

// A buffer in the window's process for the list-view's replies.
class RemoteBuffer {
public:
    RemoteBuffer(HWND w, std::size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_ != nullptr) at_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        if (at_ != nullptr) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
        if (process_ != nullptr) CloseHandle(process_);
    }
    bool ok() const { return at_ != nullptr; }
    char* at() const { return static_cast<char*>(at_); }
    bool write(std::size_t offset, const void* data, std::size_t size) {
        return WriteProcessMemory(process_, at() + offset, data, size, nullptr) != FALSE;
    }
    bool read(std::size_t offset, void* data, std::size_t size) {
        return ReadProcessMemory(process_, at() + offset, data, size, nullptr) != FALSE;
    }

private:
    HANDLE process_ = nullptr;
    void* at_ = nullptr;
    std::size_t size_;
};

constexpr std::size_t kTextChars = 512;

std::wstring cellText(HWND list, RemoteBuffer& buffer, int row, int column) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(buffer.at() + sizeof(LVITEMW));
    item.cchTextMax = static_cast<int>(kTextChars);
    buffer.write(0, &item, sizeof item);
    const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.at()));
    std::vector<wchar_t> text(kTextChars + 1, L'\0');
    if (n > 0) buffer.read(sizeof(LVITEMW), text.data(), static_cast<std::size_t>(n) * sizeof(wchar_t));
    return std::wstring(text.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

std::wstring headingText(HWND list, RemoteBuffer& buffer, int column) {
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT;
    heading.pszText = reinterpret_cast<wchar_t*>(buffer.at() + sizeof(LVCOLUMNW));
    heading.cchTextMax = static_cast<int>(kTextChars);
    buffer.write(0, &heading, sizeof heading);
    if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(buffer.at()))) return {};
    std::vector<wchar_t> text(kTextChars + 1, L'\0');
    buffer.read(sizeof(LVCOLUMNW), text.data(), kTextChars * sizeof(wchar_t));
    return text.data();
}

void printList(HWND list, int id) {
    RemoteBuffer buffer(list, sizeof(LVITEMW) + sizeof(LVCOLUMNW) + (kTextChars + 1) * sizeof(wchar_t));
    if (!buffer.ok()) return;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header != nullptr ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::printf("list\t%d\t0", id);
    std::vector<std::wstring> headings;
    for (int k = 0; k < columns; ++k) {
        headings.push_back(headingText(list, buffer, k));
        std::printf("\t%s", utf8(headings.back()).c_str());
    }
    std::printf("\n");
    // Each column's width and its heading's width in the list's own font.
    std::printf("columns\t%d", id);
    for (int k = 0; k < columns; ++k) {
        const std::wstring& h = headings[static_cast<std::size_t>(k)];
        buffer.write(0, h.c_str(), (h.size() + 1) * sizeof(wchar_t));
        const LRESULT text = SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(buffer.at()));
        std::printf("\t%d:%d", static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(k), 0)),
                    static_cast<int>(text));
    }
    std::printf("\n");
    for (int r = 0; r < rows; ++r) {
        std::printf("list\t%d\t%d", id, r + 1);
        for (int k = 0; k < columns; ++k) std::printf("\t%s", utf8(cellText(list, buffer, r, k)).c_str());
        std::printf("\n");
    }
}

BOOL CALLBACK printControl(HWND w, LPARAM) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 63);
    // The program numbers its controls' windows from 1000 up (its ids + 1000).
    const int id = GetDlgCtrlID(w) - 1000;
    if (std::wcscmp(cls, WC_LISTVIEWW) == 0) {
        printList(w, id);
        return TRUE;
    }
    std::printf("%s\t%d\t%s\n", utf8(cls).c_str(), id, utf8(textOf(w)).c_str());
    if (_wcsicmp(cls, WC_COMBOBOXW) == 0) {
        // The system copies a drop-down list's items across processes.
        std::printf("ring\t%d", id);
        const int count = static_cast<int>(SendMessageW(w, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::wstring item(static_cast<std::size_t>(SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, L'\0');
            const LRESULT n = SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
            item.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            std::printf("\t%s", utf8(item).c_str());
        }
        std::printf("\n");
    }
    return TRUE;
}

// Tooltips live in windows of their own, owned by the window whose controls
// they describe; each tool is read through a buffer in the window's process.
void printTooltips(HWND w) {
    struct Owned {
        HWND owner;
        std::vector<HWND> tips;
    } owned{w, {}};
    EnumWindows(
        [](HWND t, LPARAM data) -> BOOL {
            auto* o = reinterpret_cast<Owned*>(data);
            wchar_t cls[64] = {};
            GetClassNameW(t, cls, 63);
            if (std::wcscmp(cls, TOOLTIPS_CLASSW) == 0 && GetWindow(t, GW_OWNER) == o->owner) o->tips.push_back(t);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&owned));
    for (HWND tips : owned.tips) {
        RemoteBuffer buffer(tips, sizeof(TTTOOLINFOW) + (kTextChars + 1) * sizeof(wchar_t));
        if (!buffer.ok()) continue;
        const int count = static_cast<int>(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.lpszText = reinterpret_cast<wchar_t*>(buffer.at() + sizeof(TTTOOLINFOW));
            std::vector<wchar_t> text(kTextChars + 1, L'\0');
            buffer.write(sizeof(TTTOOLINFOW), text.data(), text.size() * sizeof(wchar_t));
            buffer.write(0, &tool, sizeof tool);
            if (!SendMessageW(tips, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.at()))) continue;
            buffer.read(0, &tool, sizeof tool);
            buffer.read(sizeof(TTTOOLINFOW), text.data(), kTextChars * sizeof(wchar_t));
            const HWND control = reinterpret_cast<HWND>(tool.uId);
            std::printf("tooltip\t%d\t%s\n", GetDlgCtrlID(control) - 1000, utf8(text.data()).c_str());
        }
    }
}

// The shown control ID of the window, tab pages included; of class CLS when
// one is given (a tab and the table on its page may share an id).
HWND controlOf(HWND w, int id, const wchar_t* cls = nullptr) {
    struct Wanted {
        int id;
        const wchar_t* cls;
        HWND found;
    } wanted{1000 + id, cls, nullptr};
    EnumChildWindows(
        w,
        [](HWND c, LPARAM data) -> BOOL {
            auto* want = reinterpret_cast<Wanted*>(data);
            wchar_t name[64] = {};
            GetClassNameW(c, name, 63);
            if (GetDlgCtrlID(c) != want->id || !IsWindowVisible(c) || (want->cls != nullptr && _wcsicmp(name, want->cls) != 0))
                return TRUE;
            want->found = c;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&wanted));
    return wanted.found;
}

// Text on the clipboard, once it holds some (up to SECONDS).
std::wstring clipboardText(double seconds) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
    for (;;) {
        std::wstring text;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = chars;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        if (!text.empty() || GetTickCount64() >= until) return text;
        Sleep(100);
    }
}

// Keys as the keyboard types them, into the focus of the window's thread.
void typeKeys(HWND w, HWND focus, const std::vector<WORD>& down) {
    const DWORD thread = GetWindowThreadProcessId(w, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetForegroundWindow(w);
    SetActiveWindow(w);
    SetFocus(focus);
    std::vector<INPUT> keys;
    for (WORD k : down) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        keys.push_back(in);
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        keys.push_back(in);
    }
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    Sleep(200);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
}

BOOL CALLBACK printPlace(HWND w, LPARAM) {
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetAncestor(w, GA_ROOT), reinterpret_cast<POINT*>(&r), 2);
    LOGFONTW font{};
    if (auto f = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0))) GetObjectW(f, sizeof font, &font);
    std::printf("place\t%d\t%ld %ld %ld %ld\t%ld\n", GetDlgCtrlID(w) - 1000, r.left, r.top, r.right - r.left,
                r.bottom - r.top, font.lfHeight < 0 ? -font.lfHeight : font.lfHeight);
    return TRUE;
}

int command(const char* what, const char* argument, HWND w) {
    if (std::strcmp(what, "--menu") == 0) {
        // The command a menu item sends (the program numbers its items' commands
        // from 20000 up); menus cannot be read from another process under Wine.
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(20000 + std::atoi(argument), 0), 0);
        return 0;
    }
    if (std::strcmp(what, "--escape") == 0) {
        // What Escape sends through the dialog manager.
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    }
    if (std::strcmp(what, "--file") == 0) {
        // A file dialog (class #32770) of the program: the name typed in its
        // file name box, then OK.
        HWND box = GetDlgItem(w, 0x47c);  // cmb13, the name box of Explorer-style dialogs
        if (box == nullptr) box = GetDlgItem(w, 0x480);  // edt1
        if (box == nullptr) return 1;
        const std::wstring name = wide(argument);
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDOK)));
        return 0;
    }
    if (std::strcmp(what, "--arrow") == 0) {
        // The up-down control beside field ID (the one whose left edge meets
        // the field's right edge), clicked in its upper or lower half.
        const char* colon = std::strchr(argument, ':');
        HWND field = controlOf(w, std::atoi(argument));
        if (field == nullptr || colon == nullptr) return 1;
        RECT f{};
        GetWindowRect(field, &f);
        struct Near {
            RECT field;
            HWND found;
        } nearest{f, nullptr};
        EnumChildWindows(
            w,
            [](HWND c, LPARAM data) -> BOOL {
                auto* n = reinterpret_cast<Near*>(data);
                wchar_t cls[64] = {};
                GetClassNameW(c, cls, 63);
                RECT r{};
                GetWindowRect(c, &r);
                if (_wcsicmp(cls, UPDOWN_CLASSW) == 0 && std::abs(r.left - n->field.right) <= 2 && r.top == n->field.top)
                    n->found = c;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&nearest));
        if (nearest.found == nullptr) return 1;
        RECT r{};
        GetClientRect(nearest.found, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, std::strcmp(colon + 1, "up") == 0 ? r.bottom / 4 : r.bottom * 3 / 4);
        PostMessageW(nearest.found, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(nearest.found, WM_LBUTTONUP, 0, at);
        return 0;
    }
    if (std::strcmp(what, "--click") == 0) {
        HWND button = controlOf(w, std::atoi(argument));
        if (button == nullptr) return 1;
        PostMessageW(button, BM_CLICK, 0, 0);
        return 0;
    }
    if (std::strcmp(what, "--click-at") == 0) {
        int id = 0, x = 0, y = 0;
        if (std::sscanf(argument, "%d:%d,%d", &id, &x, &y) != 3) return 2;
        HWND control = controlOf(w, id);
        if (control == nullptr) return 1;
        const LPARAM at = MAKELPARAM(x, y);
        PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(control, WM_LBUTTONUP, 0, at);
        return 0;
    }
    if (std::strcmp(what, "--pixels") == 0) {
        // Read from the screen where the control's client area lies.
        HWND control = controlOf(w, std::atoi(argument));
        if (control == nullptr) return 1;
        RECT r{};
        GetClientRect(control, &r);
        POINT origin{0, 0};
        ClientToScreen(control, &origin);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
        SelectObject(memory, old);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = r.right;
        info.bmiHeader.biHeight = -r.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::vector<unsigned> pixels(static_cast<std::size_t>(r.right) * static_cast<std::size_t>(r.bottom));
        const int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(r.bottom), pixels.data(), &info, DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        if (rows != r.bottom) return 1;
        std::map<unsigned, long> counts;
        unsigned digest = 2166136261u;  // FNV-1a of the picture: any change of it
        for (unsigned p : pixels) {
            ++counts[p & 0xFFFFFFu];
            digest = (digest ^ (p & 0xFFFFFFu)) * 16777619u;
        }
        for (const auto& [colour, count] : counts) std::printf("colour\t%06X\t%ld\n", colour, count);
        std::printf("digest\t%08X\n", digest);
        return 0;
    }
    if (std::strcmp(what, "--copy") == 0) {
        HWND control = controlOf(w, std::atoi(argument), WC_LISTVIEWW);
        if (control == nullptr) return 1;
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        typeKeys(w, control, {VK_CONTROL, 'C'});
        std::printf("%s", utf8(clipboardText(5.0)).c_str());
        return 0;
    }
    if (std::strcmp(what, "--dpi") == 0) {
        // The proposed place is handed over in the window's own process.
        const int dpi = std::atoi(argument);
        RECT r{};
        GetWindowRect(w, &r);
        r.right = r.left + MulDiv(r.right - r.left, dpi, 96);
        r.bottom = r.top + MulDiv(r.bottom - r.top, dpi, 96);
        RemoteBuffer buffer(w, sizeof r);
        if (!buffer.ok() || !buffer.write(0, &r, sizeof r)) return 1;
        SendMessageW(w, 0x02E0, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(buffer.at()));
        EnumChildWindows(w, printPlace, 0);
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "--escape") == 0) {
        HWND w = findWindow(wide(argv[2]), 20.0);
        return w != nullptr ? command(argv[1], "", w) : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--file") == 0) {
        HWND w = findWindow(L"", 20.0, L"#32770");
        return w != nullptr ? command(argv[1], argv[2], w) : 1;
    }
    if (argc >= 4 && argv[1][0] == '-' && std::strcmp(argv[1], "--alt") != 0) {
        HWND w = findWindow(wide(argv[3]), 20.0);
        if (w == nullptr) return 1;
        return command(argv[1], argv[2], w);
    }
    if (argc >= 4 && std::strcmp(argv[1], "--alt") == 0) {
        HWND w = findWindow(wide(argv[3]), 20.0);
        if (w == nullptr) return 1;
        const wchar_t letter = wide(argv[2]).c_str()[0];
        // As the keyboard sends it: to the control with the keyboard focus in
        // that window (or the window itself), key down and key up with Alt
        // held (bit 29); the program's own message loop makes the character
        // of the key down, and the window's dialog manager presses the
        // button whose caption marks that letter.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        HWND to = w;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gui) && gui.hwndFocus != nullptr &&
            IsChild(w, gui.hwndFocus))
            to = gui.hwndFocus;
        const LPARAM context = 1 | (1 << 29);
        PostMessageW(to, WM_SYSKEYDOWN, static_cast<WPARAM>(towupper(letter)), context);
        PostMessageW(to, WM_SYSKEYUP, static_cast<WPARAM>(towupper(letter)), context | (1u << 30) | (1u << 31));
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: read_window TITLE [SECONDS] | read_window --alt|--menu|--click|--click-at|--pixels|--copy|--dpi ARG TITLE\n");
        return 2;
    }
    HWND w = findWindow(wide(argv[1]), argc >= 3 ? std::atof(argv[2]) : 20.0);
    if (w == nullptr) {
        std::fprintf(stderr, "read_window: no window \"%s\"\n", argv[1]);
        return 1;
    }
    std::printf("window\t0\t%s\n", utf8(textOf(w)).c_str());
    EnumChildWindows(w, printControl, 0);
    printTooltips(w);
    return 0;
}
