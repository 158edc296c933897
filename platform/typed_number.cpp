#include "platform/typed_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters some language puts between groups of thousands. Besides ASCII
// space and apostrophe, the UTF-8 no-break spaces U+00A0 and U+202F and the
// right single quotation mark U+2019 start with these lead bytes.
bool StartsThousandsSeparator(std::string_view rest) {
    const char c = rest.front();
    if (c == ' ' || c == '\'' || c == '_') return true;
    return rest.substr(0, 2) == "\xC2\xA0" || rest.substr(0, 3) == "\xE2\x80\xAF" || rest.substr(0, 3) == "\xE2\x80\x99";
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

char DecimalSeparatorOfLanguage(int languageNumber) {
    return languageNumber == 1 || (languageNumber >= 3 && languageNumber <= 5) ? ',' : '.';
}

TypedNumber ReadTypedNumber(std::string_view text, const NumberFieldRule& rule) {
    TypedNumber result;
    text = Trimmed(text);
    const char other = rule.decimalSeparator == ',' ? '.' : ',';
    // Ambiguity first: "1.500" in a German field is refused as ambiguous, not
    // as a number with too many decimals.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == other || (i > 0 && StartsThousandsSeparator(text.substr(i)))) {
            result.fault = TypedNumberFault::Ambiguous;
            result.ambiguous = text[i] == other ? other : ' ';
            return result;
        }
    }
    std::string plain;  // the number in C form: [-]digits[.digits]
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        if (text[at] == '-') plain += '-';
        ++at;
    }
    int digits = 0;
    int decimals = -1;  // -1: no separator yet
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (IsDigit(c)) {
            plain += c;
            ++digits;
            if (decimals >= 0) ++decimals;
        } else if (c == rule.decimalSeparator && decimals < 0) {
            plain += '.';
            decimals = 0;
        } else {
            return result;  // NotANumber
        }
    }
    if (digits == 0) return result;
    if (decimals >= 0 && rule.decimals <= 0) {
        result.fault = TypedNumberFault::NotWhole;
        return result;
    }
    if (decimals > rule.decimals) {
        result.fault = TypedNumberFault::TooManyDecimals;
        return result;
    }
    double value = 0.0;
    const char* begin = plain.data() + (plain.front() == '-' ? 1 : 0);
    const auto parsed = std::from_chars(begin, plain.data() + plain.size(), value);
    if (parsed.ec != std::errc{} || parsed.ptr != plain.data() + plain.size() || !std::isfinite(value)) return result;
    if (plain.front() == '-' && value != 0.0) value = -value;
    if (value < rule.minimum || value > rule.maximum) {
        result.fault = TypedNumberFault::OutOfRange;
        return result;
    }
    result.fault = TypedNumberFault::None;
    result.value = value;
    return result;
}

std::string FieldNumberText(double value, int decimals, char separator) {
    // to_chars, not printf: the process's locale may write a comma already.
    char buffer[400];
    if (value == 0.0) value = 0.0;  // no "-0.0"
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 15));
    std::string text(buffer, r.ec == std::errc{} ? r.ptr : buffer);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}
