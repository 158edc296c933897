/*
 * Parses a JSON text into a tree of JsonValue and offers look-ups on it that fall back to a
 * default. ReadJson clears the result and runs a Reader, whose methods call each other recursively
 * and move one shared position forward through the text. Each returns false on failure, and the
 * callers pass that straight up to document, which fills in the error. The look-ups by key all
 * rest on find, so a missing member and a value that is not an object are treated alike.
 */
#include "platform/json_reader.h"

#include <cmath>
#include <cstdlib>

namespace {

// One shared empty value that at() can refer to, so a chain such as at("a").at("b") also works
// when "a" is missing.
const JsonValue kEmpty;

// Holds a view of the text, which must outlive the Reader. A Reader serves one document, since
// neither the position nor the message is reset.
class Reader {
public:
    Reader(std::string_view text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

    bool document(JsonValue& out, JsonError& error) {
        skipSpace();
        // The outermost value has depth 0 and each nested one adds 1: with maxDepth 0, "[]" is
        // accepted and "[1]" is not.
        bool ok = value(out, 0);
        if (ok) {
            skipSpace();
            if (pos_ != s_.size()) ok = fail("text after the end of the document");
        }
        if (!ok) {
            error.offset = pos_;
            error.line = 1;
            // The position where reading stopped can be just past the faulty byte; the line is 1
            // plus the line feeds before it.
            for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i)
                if (s_[i] == '\n') ++error.line;
            error.message = message_;
        }
        return ok;
    }

private:
    bool fail(const char* why) {
        // The first reason is kept.
        if (message_.empty()) message_ = why;
        return false;
    }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }
    bool literal(std::string_view word) {
        // Near the end of the text substr returns a shorter piece, which compares unequal. The
        // byte after the word is left to the caller: "truex" passes here and fails there on the x.
        if (s_.substr(pos_, word.size()) != word) return fail("unknown word");
        pos_ += word.size();
        return true;
    }

    bool value(JsonValue& out, int depth) {
        // Checked on entry to every value, which bounds the recursion and so the stack used by
        // nested input.
        if (depth > maxDepth_) return fail("nested too deeply");
        if (pos_ >= s_.size()) return fail("unexpected end of the text");
        switch (s_[pos_]) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': out.type = JsonValue::Type::String; return string(out.text);
        case 't': out.type = JsonValue::Type::Bool; out.boolean = true; return literal("true");
        case 'f': out.type = JsonValue::Type::Bool; out.boolean = false; return literal("false");
        case 'n': out.type = JsonValue::Type::Null; return literal("null");
        default: return number(out);
        }
    }

    bool object(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Object;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("a member name was expected");
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail("':' was expected");
            ++pos_;
            skipSpace();
            // The member is added first and then parsed in place. Nested calls append only to
            // containers inside it, so the reference stays valid. Repeated names are all kept, and
            // a failure leaves the partly read member in the result.
            out.members.emplace_back(std::move(key), JsonValue{});
            if (!value(out.members.back().second, depth + 1)) return false;
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                // The loop then insists on another name, so a comma before the closing brace is an
                // error.
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("',' or '}' was expected");
        }
    }

    bool array(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Array;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1)) return false;
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                // Another value has to follow: in "[1,]" the ']' reaches number(), which reports
                // that a value was expected.
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("',' or ']' was expected");
        }
    }

    static void appendUtf8(std::string& out, char32_t c) {
        // The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3
        // A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    bool hex4(char32_t& out) {
        if (pos_ + 4 > s_.size()) return fail("a \\u escape needs four hex digits");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            // The position moves before the digit is judged, so an error is reported one past the
            // bad character.
            const char h = s_[pos_++];
            out <<= 4;
            if (h >= '0' && h <= '9') out |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') out |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') out |= static_cast<char32_t>(h - 'A' + 10);
            else return fail("a \\u escape needs four hex digits");
        }
        return true;
    }

    bool string(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            // Compared as unsigned because char may be signed, and bytes from 0x80 up would then
            // count as below 0x20.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string");
            if (c != '\\') {
                // Bytes outside escapes are copied as they stand, so the result has the encoding
                // of the input.
                out += c;
                continue;
            }
            // This leaves the loop, so a text ending in a backslash is reported as lacking its
            // closing quote.
            if (pos_ >= s_.size()) break;
            const char e = s_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t code = 0;
                if (!hex4(code)) return false;
                // A UTF-16 surrogate pair stands for one code point above U+FFFF.
                if (code >= 0xD800 && code <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
                    pos_ += 2;
                    char32_t low = 0;
                    if (!hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return fail("a lone surrogate in a \\u escape");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code <= 0xDFFF) {
                    return fail("a lone surrogate in a \\u escape");
                }
                appendUtf8(out, code);
                break;
            }
            default: return fail("an unknown escape in a string");
            }
        }
        return fail("a string without its closing quote");
    }

    bool number(JsonValue& out) {
        const std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        const auto digits = [this] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        const std::size_t whole = pos_;
        // value() sends every unrecognised character here, so this is also the message for a stray
        // symbol.
        if (digits() == 0) return fail("a value was expected");
        // Measured after the sign: "0", "-0" and "0.5" pass, "01" and "-01" do not.
        if (s_[whole] == '0' && pos_ - whole > 1) return fail("a number with a leading zero");
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return fail("digits were expected after '.'");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (digits() == 0) return fail("digits were expected in the exponent");
        }
        // strtod needs a terminating zero, which a view into the text does not have.
        const std::string text(s_.substr(start, pos_ - start));
        out.type = JsonValue::Type::Number;
        out.number = std::strtod(text.c_str(), nullptr);  // the "C" locale: '.' before the decimals
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int maxDepth_;
    std::string message_;
};

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    if (type != Type::Object) return nullptr;
    // Members are scanned in document order, so the first of several equal names wins. The pointer
    // refers into members and is invalid once that vector reallocates or the value is destroyed.
    for (const auto& [name, value] : members)
        if (name == key) return &value;
    return nullptr;
}

int JsonValue::intOf(std::string_view key, int fallback) const {
    const JsonValue* v = find(key);
    // Casting a double outside the range of int is undefined, so the range is checked first. The
    // limits are symmetric: -2147483648 also gives the fallback. Fractions are cut towards zero,
    // 2.9 to 2.
    if (v == nullptr || !v->isNumber() || !std::isfinite(v->number) || std::fabs(v->number) > 2147483647.0) return fallback;
    return static_cast<int>(v->number);
}

double JsonValue::numberOf(std::string_view key, double fallback) const {
    const JsonValue* v = find(key);
    // The number is passed on without a range check, so one too large for a double, such as 1e999,
    // arrives as infinity.
    return v != nullptr && v->isNumber() ? v->number : fallback;
}

bool JsonValue::boolOf(std::string_view key, bool fallback) const {
    const JsonValue* v = find(key);
    return v != nullptr && v->type == Type::Bool ? v->boolean : fallback;
}

std::string JsonValue::textOf(std::string_view key, const std::string& fallback) const {
    const JsonValue* v = find(key);
    return v != nullptr && v->isString() ? v->text : fallback;
}

const JsonValue& JsonValue::at(std::string_view key) const {
    const JsonValue* v = find(key);
    return v != nullptr ? *v : kEmpty;
}

bool ReadJson(std::string_view text, JsonValue& out, JsonError& error, int maxDepth) {
    // Clears what an earlier read left, since members and items are appended. The text must
    // therefore not point into out. After a failure, out holds whatever was read up to that point;
    // error is written only then.
    out = JsonValue{};
    return Reader(text, maxDepth).document(out, error);
}
