// Windows-1252 text, the encoding of the text table and of every text that
// crosses the user-interface layer, and its conversion to and from UTF-8.
// Free of any toolkit.
//
// All 256 byte values convert: 0x80-0x9F are the Windows-1252 letters and
// signs (0x80 is the euro sign U+20AC, 0x99 the trade mark U+2122); the five
// bytes that code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control code points of the same value, so every byte string survives
// a round trip. Characters that Windows-1252 cannot hold become '?'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The Windows-1252 byte of a code point, or '?' when it has none.
unsigned char CodePointToCp1252(char32_t codePoint);

// Whole texts. Invalid UTF-8 sequences become '?' (one per bad byte).
std::string Cp1252ToUtf8(std::string_view cp1252);
std::string Utf8ToCp1252(std::string_view utf8);

// A CSV field (RFC 4180), quoted when it holds a comma, a quote or a line end.
std::string CampoCsv(const std::string& texto);

// A JSON string (RFC 8259) with its quotes: `"` and `\` escaped, control
// characters below 0x20 as \u00XX, every other byte (UTF-8 included) as it is.
std::string CadenaJson(const std::string& texto);

// `plantilla` with its markers %1 ... %9 replaced by `valores` in order; a
// marker with no value given stays as it is.
std::string TextoConMarcas(std::string_view plantilla, const std::vector<std::string>& valores);
