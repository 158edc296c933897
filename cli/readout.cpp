/*
 * Turns values into a Valor: the text to print and whether JSON may write it unquoted. A failed
 * conversion leaves the text empty.
 */
#include "cli/readout.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace kavro::cli {

Valor NumeroFloat(float v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return {std::string(buf, ec == std::errc() ? p : buf), true};
}

Valor NumeroDouble(double v) {
    char buf[40];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return {std::string(buf, ec == std::errc() ? p : buf), true};
}

// Integer division keeps the tenth exact: 7 gives "0.7".
Valor Decimas(unsigned v) { return {std::to_string(v / 10) + "." + std::to_string(v % 10), true}; }

Valor Entero(unsigned v) { return {std::to_string(v), true}; }

Valor Texto(std::string t) { return {std::move(t), false}; }

}  // namespace kavro::cli
