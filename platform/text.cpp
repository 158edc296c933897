/*
 * Converts text between Windows-1252 and UTF-8, and builds CSV fields, JSON strings and texts with
 * numbered markers. Both directions of the conversion go through Unicode code points and share one
 * table for the bytes 0x80-0x9F, so a change to it affects both. Going to UTF-8, a byte becomes a
 * code point and is then encoded; coming back, a sequence is decoded and checked before its byte
 * is looked up. The other functions work on bytes without converting them, so their output keeps
 * the encoding of their input.
 */
#include "platform/text.h"

#include <cstdio>

namespace {

// 0x80-0x9F of Windows-1252; the unassigned five keep their C1 value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The lead byte carries the length and the top bits, and later bytes six bits apiece: U+20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;  // ASCII and 0xA0-0xFF equal Latin-1
}

unsigned char CodePointToCp1252(char32_t codePoint) {
    // U+0080-U+009F are left to the table, because most of those bytes stand for other characters:
    // U+0081 is found there, U+0080 gives '?'. Larger values must not be cast directly: U+0141
    // would turn into 0x41, an "A".
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<unsigned char>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    // char may be signed; without the cast 0xE9 could become a negative number and then a wrong
    // code point.
    for (char c : cp1252) appendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        // The lowest code point that needs this length. C1 81 decodes to 0x41, below 0x80, and is
        // refused.
        char32_t minimum = 0;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte without its lead, or a byte that cannot start a sequence.
            out += '?';
            ++i;
            continue;
        }
        bool valid = i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; valid && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += '?';
            // Skips the lead byte only, so that a good character after it is kept: C3 41 gives
            // "?A".
            ++i;
            continue;
        }
        // A valid character without a Windows-1252 byte gives a single '?', however many bytes it
        // took.
        out += static_cast<char>(CodePointToCp1252(cp));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string CampoCsv(const std::string& texto) {
    if (texto.find_first_of(",\"\r\n") == std::string::npos) return texto;
    std::string s = "\"";
    for (const char ch : texto) {
        // A quote inside the field is doubled: a"b becomes "a""b".
        if (ch == '"') s += '"';
        s += ch;
    }
    return s + "\"";
}

std::string CadenaJson(const std::string& texto) {
    std::string s = "\"";
    for (const char ch : texto) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and be taken for a control
        // character.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            s += '\\';
            s += ch;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            s += esc;
        } else {
            s += ch;
        }
    }
    return s + "\"";
}

std::string TextoConMarcas(std::string_view plantilla, const std::vector<std::string>& valores) {
    std::string texto;
    for (std::size_t i = 0; i < plantilla.size(); ++i) {
        const char c = plantilla[i];
        // One digit only: %10 is marker %1 followed by "0". Inserted values are not searched
        // again, so a "%2" inside one stays as text.
        if (c == '%' && i + 1 < plantilla.size() && plantilla[i + 1] >= '1' && plantilla[i + 1] <= '9' &&
            static_cast<std::size_t>(plantilla[i + 1] - '1') < valores.size()) {
            texto += valores[static_cast<std::size_t>(plantilla[i + 1] - '1')];
            ++i;
        } else {
            texto += c;
        }
    }
    return texto;
}
