// A test helper for the window program under Wine: finds a shown top-level
// window by its title and prints what it shows, read through the Win32 API
// as an accessibility tool would; or sends it an Alt+letter key.
//
//   read_window TITLE [SECONDS]    waits up to SECONDS (default 20) for the
//                                  window, then prints one line per control:
//                                  CLASS<TAB>ID<TAB>TEXT, and for a list-view
//                                  one line per row: list<TAB>ID<TAB>ROW<TAB>
//                                  CELL<TAB>CELL... (row 0: the headings)
//   read_window --alt LETTER TITLE posts Alt+LETTER to the window
//
// Texts are printed as UTF-8. The list-view's items live in the other
// process: they are read through a buffer allocated there. Exit status 0 when
// the window was found, 1 when not, 2 on a usage error.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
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
    HWND found = nullptr;
};

BOOL CALLBACK matchTitle(HWND w, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (IsWindowVisible(w) && textOf(w) == search->title) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(const std::wstring& title, double seconds) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
    for (;;) {
        Search search{title};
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
    for (int k = 0; k < columns; ++k) std::printf("\t%s", utf8(headingText(list, buffer, k)).c_str());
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
    return TRUE;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 4 && std::strcmp(argv[1], "--alt") == 0) {
        HWND w = findWindow(wide(argv[3]), 20.0);
        if (w == nullptr) return 1;
        const wchar_t letter = wide(argv[2]).c_str()[0];
        // Alt held (bit 29) as the keyboard would send it; the dialog manager
        // of the window presses the button whose caption marks that letter.
        const LPARAM context = 1 | (1 << 29);
        PostMessageW(w, WM_SYSKEYDOWN, static_cast<WPARAM>(towupper(letter)), context);
        PostMessageW(w, WM_SYSCHAR, static_cast<WPARAM>(letter), context);
        PostMessageW(w, WM_SYSKEYUP, static_cast<WPARAM>(towupper(letter)), context | (1u << 30) | (1u << 31));
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: read_window TITLE [SECONDS] | read_window --alt LETTER TITLE\n");
        return 2;
    }
    HWND w = findWindow(wide(argv[1]), argc >= 3 ? std::atof(argv[2]) : 20.0);
    if (w == nullptr) {
        std::fprintf(stderr, "read_window: no window \"%s\"\n", argv[1]);
        return 1;
    }
    std::printf("window\t0\t%s\n", utf8(textOf(w)).c_str());
    EnumChildWindows(w, printControl, 0);
    return 0;
}
