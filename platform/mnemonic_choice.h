// Which character of each caption of one scope (a window's menu bar titles
// and buttons, or one menu's items) is its Alt+letter key, the same for
// every widget toolkit: each caption takes the first free letter or digit
// of its text, a plain ASCII one first (a key on every keyboard); one that
// finds all of its letters taken has an earlier caption move to another of
// its own, when that one has a free letter left (depth first over the
// letters).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The toolkit's own view of characters: which may be keys, and the key a
// character stands for (its capital).
struct ReglaMnemonicos {
    bool (*esTecla)(char32_t c);
    char32_t (*tecla)(char32_t c);
};

// For each caption, in the scope's order, the position of its key in it, or
// -1 when the letters leave it none. Captions are given one character per
// code unit of the toolkit's strings, so positions are the toolkit's too.
std::vector<std::ptrdiff_t> ChooseMnemonics(const std::vector<std::u32string>& captions, ReglaMnemonicos regla);
