/*
 * Holds INI text in memory as sections with their items, and moves it to and from files. Reading
 * cuts the text into lines, and ParseLine turns each into a section or an item, carrying the
 * current section from line to line. Look-ups go through maps from a lower-cased name to a
 * position, while the containers keep file order. Setting a value and writing a file build their
 * lines with the same helpers, so both apply one length limit and one escaping.
 */
#include "platform/ini.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/whole_file.h"

namespace {

// Counted in bytes without the line end. Reading cuts a line here; setting and writing refuse a
// longer one.
constexpr std::size_t kMaxLine = 255;

struct IniItem {
    std::string key;
    std::string value;  // escapes already applied
};

struct IniSection {
    std::string name;
    std::vector<IniItem> items;
    // The stored positions stay valid because items are only appended, never removed or reordered.
    std::unordered_map<std::string, std::size_t> byKey;  // folded key -> item
};

// Only ASCII letters change; bytes from 0x80 up pass through, and the result does not depend on
// the locale.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}
std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects text that is already trimmed, so a space written as \x20 at either end survives.
std::string Unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\' || i + 1 == raw.size()) {
            out.push_back(c);
            continue;
        }
        char e = raw[++i];
        if (e == 'n') {
            out.push_back('\n');
        } else if (e == 'r') {
            out.push_back('\r');
        } else if (e == 't') {
            out.push_back('\t');
        } else if (e == 'x' && i + 2 < raw.size() && HexDigit(raw[i + 1]) >= 0 && HexDigit(raw[i + 2]) >= 0) {
            int byte = HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2]);
            i += 2;
            if (byte == 0) break;  // a zero byte ends a C text
            out.push_back(static_cast<char>(byte));
        } else {
            // Any other escape just loses its backslash, and so does an \x without two hex digits
            // after it: \x4 yields x4.
            out.push_back(e);
        }
    }
    return out;
}

// The inverse of Unescape for text without zero bytes.
std::string Escape(std::string_view value) {
    // ParseLine skips a line with nothing after the '='. The escaped zero byte gets past that
    // test, and Unescape then stops at it and yields an empty text.
    if (value.empty()) return "\\x00";
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto b = static_cast<unsigned char>(value[i]);
        bool atEdge = i == 0 || i + 1 == value.size();
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F || (b == ' ' && atEdge)) {
            // Control bytes would end or split the line; a space at either end
            // would be trimmed away on reading.
            out += "\\x";
            // High digit first: byte 0x1B becomes \x1B, and a space at the edge becomes \x20.
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0x0F]);
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

}  // namespace

struct IniTextData {
    bool sorted = false;
    std::deque<IniSection> sections;  // a deque: names handed out stay put
    std::unordered_map<std::string, std::size_t> byName;  // folded name -> section

    IniSection* Find(const char* name) {
        if (name == nullptr) return nullptr;
        auto it = byName.find(Fold(name));
        return it == byName.end() ? nullptr : &sections[it->second];
    }

    // An existing section keeps the spelling of its first header; a name that differs only in
    // ASCII case lands in the same section.
    IniSection& FindOrAdd(std::string_view name) {
        std::string folded = Fold(name);
        auto it = byName.find(folded);
        if (it != byName.end()) return sections[it->second];
        // The size is read before push_back, so it is the position the new section is about to
        // take.
        byName.emplace(std::move(folded), sections.size());
        sections.push_back(IniSection{std::string(name), {}, {}});
        return sections.back();
    }
};

namespace {

// First item of a key wins: a later one is dropped.
void AddItem(IniSection& section, std::string_view key, std::string value) {
    // byKey and items must grow together: the map entry records the position the item gets on the
    // next line.
    std::string folded = Fold(key);
    if (section.byKey.count(folded) != 0) return;
    section.byKey.emplace(std::move(folded), section.items.size());
    section.items.push_back(IniItem{std::string(key), std::move(value)});
}

// Returns the section the following items belong to (nullptr before the first).
IniSection* ParseLine(IniTextData& ini, std::string_view line, IniSection* current) {
    line = TrimLeft(line);
    if (line.empty() || line.front() == ';') return current;
    if (line.front() == '[') {
        // The last ']' counts, so "[a]b]" names the section "a]b".
        std::size_t close = line.rfind(']');
        if (close == std::string_view::npos || close == 0) return current;
        // A rejected header leaves the current section in force, so the items below it join the
        // section before it.
        if (!TrimLeft(line.substr(close + 1)).empty()) return current;
        return &ini.FindOrAdd(Trim(line.substr(1, close - 1)));
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || current == nullptr) return current;
    std::string_view key = TrimRight(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    // The value is tested before unescaping: "k=" is skipped here, while "k=\x00" goes on and
    // stores an empty text.
    if (key.empty() || value.empty()) return current;
    AddItem(*current, key, Unescape(value));
    return current;
}

// Every line written, a section header or an item, must read back whole: one
// length rule for the value setter and for the file writer alike.
std::string SectionLine(std::string_view name) { return '[' + std::string(name) + ']'; }
std::string ItemLine(std::string_view key, std::string_view value) { return std::string(key) + '=' + Escape(value); }
bool LineFits(const std::string& line) { return line.size() <= kMaxLine; }

// Section and key names are written without escapes, so whatever trimming or line splitting would
// alter on reading has to be refused.
bool NameWritable(std::string_view name) {
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
    return std::none_of(name.begin(), name.end(), IsLineEnd);
}

}  // namespace

IniText Ini_New(int sortSections) {
    auto* ini = new (std::nothrow) IniTextData;
    if (ini != nullptr) ini->sorted = sortSections != 0;
    return ini;
}

void Ini_Dispose(IniText ini) { delete ini; }

int Ini_ReadFromText(IniText ini, const char* text, int size) {
    // A null text is accepted when size is 0 and then reads as an empty text.
    if (ini == nullptr || (text == nullptr && size > 0) || size < 0) return -1;
    std::string_view all(text == nullptr ? "" : text, static_cast<std::size_t>(size));
    // Starts at null on every call, so items ahead of the first header are dropped even if an
    // earlier read left sections in the reader.
    IniSection* current = nullptr;
    std::size_t i = 0;
    while (i < all.size()) {
        std::size_t start = i;
        while (i < all.size() && !IsLineEnd(all[i])) ++i;
        std::string_view line = all.substr(start, i - start);
        // Only the line handed to the parser is shortened; i already stands at the real line end,
        // so the cut-off rest is not taken for a new line.
        if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
        if (i < all.size()) {
            bool crlf = all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n';
            i += crlf ? 2 : 1;
        }
        current = ParseLine(*ini, line, current);
    }
    return 0;
}

int Ini_ReadFromFile(IniText ini, const char* path) {
    if (ini == nullptr || path == nullptr) return -1;
    std::string data, reason;
    const int read = LeerArchivoEntero(path, data, reason);
    // Leaving before any parsing keeps the reader's contents unchanged on failure.
    if (read != 1) return read - 1;  // -2 not opened, -3 not read
    // The size is passed on as an int, so anything above its largest value is refused before the
    // cast.
    if (data.size() > static_cast<std::size_t>(0x7FFFFFFF)) return -4;
    return Ini_ReadFromText(ini, data.data(), static_cast<int>(data.size()));
}

int Ini_NumberOfSections(IniText ini) {
    return ini == nullptr ? 0 : static_cast<int>(ini->sections.size());
}

int Ini_NthSectionName(IniText ini, int n, char** name) {
    if (ini == nullptr || name == nullptr || n < 1 || n > Ini_NumberOfSections(ini)) return 0;
    std::size_t index = static_cast<std::size_t>(n - 1);
    if (ini->sorted) {
        // Positions are sorted instead of the sections themselves, because byName refers to
        // sections by position. The order is rebuilt on each call, so sections added in between
        // are counted.
        std::vector<std::size_t> order(ini->sections.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [ini](std::size_t a, std::size_t b) {
            return Fold(ini->sections[a].name) < Fold(ini->sections[b].name);
        });
        // For sections b, a, c the order is 1, 0, 2, so n = 1 picks position 1, the section a.
        index = order[index];
    }
    *name = ini->sections[index].name.data();
    return 1;
}

int Ini_NumberOfItems(IniText ini, const char* section) {
    IniSection* s = ini == nullptr ? nullptr : ini->Find(section);
    return s == nullptr ? 0 : static_cast<int>(s->items.size());
}

int Ini_GetStringCopy(IniText ini, const char* section, const char* key, char** copy) {
    if (copy == nullptr) return 0;
    *copy = nullptr;
    IniSection* s = ini == nullptr ? nullptr : ini->Find(section);
    if (s == nullptr || key == nullptr) return 0;
    auto it = s->byKey.find(Fold(key));
    if (it == s->byKey.end()) return 0;
    const std::string& value = s->items[it->second].value;
    // The caller releases the copy with free(), so it has to come from malloc rather than new.
    auto* text = static_cast<char*>(std::malloc(value.size() + 1));
    if (text == nullptr) return -1;
    // The extra byte is the terminator. Stored values hold no zero byte, since reading stops at
    // one and Ini_PutString takes a C string, so the copy is the whole value.
    std::memcpy(text, value.c_str(), value.size() + 1);
    *copy = text;
    return 1;
}

int Ini_PutString(IniText ini, const char* section, const char* key, const char* value) {
    if (ini == nullptr || section == nullptr || key == nullptr || value == nullptr) return -1;
    std::string_view k(key);
    // All checks come before FindOrAdd, so a refused call adds no empty section and changes no
    // value.
    if (!NameWritable(section) || !NameWritable(k)) return -2;
    if (k.find('=') != std::string_view::npos || k.front() == ';' || k.front() == '[') return -2;
    // The escaped length counts: a one-letter key with an empty value takes 6 bytes, as in k=\x00.
    if (!LineFits(SectionLine(section)) || !LineFits(ItemLine(k, value))) return -3;
    IniSection& s = ini->FindOrAdd(section);
    auto it = s.byKey.find(Fold(k));
    if (it != s.byKey.end()) {
        // Only the text is replaced; the item keeps its position and the first spelling of its
        // key.
        s.items[it->second].value = value;
    } else {
        AddItem(s, k, value);
    }
    return 0;
}

int Ini_WriteToFile(IniText ini, const char* path) {
    if (ini == nullptr || path == nullptr) return -1;
    // The whole text is built in memory first, so a line that does not fit ends the call before
    // the disk is touched.
    std::string text;
    for (const IniSection& s : ini->sections) {
        if (!text.empty()) text += '\n';
        const std::string header = SectionLine(s.name);
        if (!LineFits(header)) return -4;
        text += header + '\n';
        for (const IniItem& item : s.items) {
            // An item read from a file may take more room escaped than it did
            // there: it is not written cut short, and neither is the rest.
            const std::string line = ItemLine(item.key, item.value);
            if (!LineFits(line)) return -4;
            text += line + '\n';
        }
    }

    std::string reason;
    const int written = EscribirArchivoEntero(path, text, reason);
    return written == 1 ? 0 : written - 1;  // -2 not created, -3 not written
}
