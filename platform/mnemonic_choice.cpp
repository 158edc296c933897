/*
 * Assigns keys as a matching between captions and letters, one caption at a time in the given
 * order. A caption first tries its free letters; failing that, a depth-first search displaces the
 * holders of its letters. The map from key to caption and the list of positions change together
 * when a letter is granted, and a caption that gets a key never loses it altogether, only moves.
 */
#include "platform/mnemonic_choice.h"

#include <map>
#include <set>

namespace {

class Eleccion {
public:
    Eleccion(const std::vector<std::u32string>& captions, ReglaMnemonicos regla)
        : captions_(captions), regla_(regla), at_(captions.size(), -1) {}

    std::vector<std::ptrdiff_t> elegir() {
        for (std::size_t i = 0; i < captions_.size(); ++i) {
            if (take(i)) continue;
            // Fresh for each caption: a letter that led nowhere for an earlier one may be tried
            // again.
            std::set<char32_t> visited;
            augment(i, visited);
        }
        return at_;
    }

private:
    // The candidate positions of a caption, in order of preference.
    std::vector<std::ptrdiff_t> candidates(std::size_t i) const {
        const std::u32string& plain = captions_[i];
        std::vector<std::ptrdiff_t> out;
        // Two passes over the text, ASCII keys first, each in text order.
        for (const bool ascii : {true, false})
            for (std::size_t k = 0; k < plain.size(); ++k)
                if (regla_.esTecla(plain[k]) && (plain[k] <= 0x7F) == ascii) out.push_back(static_cast<std::ptrdiff_t>(k));
        return out;
    }
    char32_t key(std::size_t i, std::ptrdiff_t at) const { return regla_.tecla(captions_[i][static_cast<std::size_t>(at)]); }

    // A free letter that is not one of `excluded` (the letters being moved).
    bool take(std::size_t i, const std::set<char32_t>& excluded = {}) {
        for (std::ptrdiff_t at : candidates(i)) {
            const char32_t k = key(i, at);
            if (owner_.count(k) != 0 || excluded.count(k) != 0) continue;
            owner_[k] = i;
            at_[i] = at;
            return true;
        }
        return false;
    }

    // Gives caption i a letter that another caption holds, when that one
    // can move to a letter of its own.
    bool augment(std::size_t i, std::set<char32_t>& visited) {
        for (std::ptrdiff_t at : candidates(i)) {
            const char32_t k = key(i, at);
            // Each letter is tried once per search, which ends the recursion even when captions
            // hold each other's letters.
            if (!visited.insert(k).second) continue;
            auto held = owner_.find(k);
            if (held != owner_.end()) {
                const std::size_t other = held->second;
                owner_.erase(held);
                // With "AB" and "A", all letters allowed, the first holds A; the second takes it
                // over, and the first moves to B as A is in visited. The positions become 1 and 0.
                if (!take(other, visited) && !augment(other, visited)) {
                    // The holder could not move, so it gets its letter back; its position was not
                    // touched.
                    owner_[k] = other;
                    continue;
                }
            }
            owner_[k] = i;
            at_[i] = at;
            return true;
        }
        return false;
    }

    const std::vector<std::u32string>& captions_;
    ReglaMnemonicos regla_;
    std::vector<std::ptrdiff_t> at_;
    std::map<char32_t, std::size_t> owner_;
};

}  // namespace

std::vector<std::ptrdiff_t> ChooseMnemonics(const std::vector<std::u32string>& captions, ReglaMnemonicos regla) {
    return Eleccion(captions, regla).elegir();
}
