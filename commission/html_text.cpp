/*
 * Escapes a string in one pass over its bytes, so the ampersands of the entities it writes are not
 * escaped again.
 */
#include "commission/html_text.h"

namespace kavro {

std::string TextoHtml(const std::string& texto) {
    std::string s;
    s.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&#39;"; break;
        default: s += c; break;
        }
    }
    return s;
}

}  // namespace kavro
