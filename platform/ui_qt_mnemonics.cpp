// Alt+letter keys (mnemonics) of buttons and menus, in whatever language the
// captions are: the window picks them from the captions it shows. The
// captions themselves stay as the program set them; only the mark that
// underlines the letter is added, and uncaption() takes it away again when the
// program reads a caption back.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

// The caption of `plain` with the mark before character `at` (none for -1).
QString marked(const QString& plain, qsizetype at) {
    QString out;
    out.reserve(plain.size() + 2);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == at) out += '&';
        out += plain[i];
        if (plain[i] == '&') out += '&';  // a literal '&'
    }
    return out;
}

// The letters of one scope: a window (its menu bar titles and buttons) or one
// menu (its items). Every caption gets a letter of its own when the letters
// allow it: each takes the first free letter or digit of its text (a plain
// ASCII one first, a key on every keyboard); one that finds all of its letters
// taken has an earlier caption move to another of its own.
class Scope {
public:
    template <typename Item>
    void add(Item* item) {
        const QString plain = uncaption(item->text());
        entries_.push_back({plain, [item](const QString& text) {
                                if (item->text() != text) item->setText(text);
                            }});
    }

    void apply() {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (take(i)) continue;
            std::set<QString> visited;
            augment(i, visited);
        }
        for (const Entry& e : entries_) e.set(marked(e.plain, e.at));
    }

private:
    struct Entry {
        QString plain;
        std::function<void(const QString&)> set;
        qsizetype at = -1;
    };

    // The candidate positions of a caption, in order of preference.
    static std::vector<qsizetype> candidates(const QString& plain) {
        std::vector<qsizetype> out;
        for (const bool ascii : {true, false})
            for (qsizetype i = 0; i < plain.size(); ++i)
                if (plain[i].isLetterOrNumber() && (plain[i].unicode() <= 0x7F) == ascii) out.push_back(i);
        return out;
    }
    static QString key(const Entry& e, qsizetype at) { return QString(e.plain[at]).toUpper(); }

    // A free letter that is not one of `excluded` (the letters being moved).
    bool take(std::size_t i, const std::set<QString>& excluded = {}) {
        for (qsizetype at : candidates(entries_[i].plain)) {
            const QString k = key(entries_[i], at);
            if (owner_.count(k) != 0 || excluded.count(k) != 0) continue;
            owner_[k] = i;
            entries_[i].at = at;
            return true;
        }
        return false;
    }

    // Gives caption i a letter that another caption holds, when that one
    // can move to a letter of its own (depth first over the letters).
    bool augment(std::size_t i, std::set<QString>& visited) {
        for (qsizetype at : candidates(entries_[i].plain)) {
            const QString k = key(entries_[i], at);
            if (!visited.insert(k).second) continue;
            auto held = owner_.find(k);
            const bool free = held == owner_.end();
            if (!free) {
                const std::size_t other = held->second;
                owner_.erase(held);
                if (!take(other, visited) && !augment(other, visited)) {
                    owner_[k] = other;
                    continue;
                }
            }
            owner_[k] = i;
            entries_[i].at = at;
            return true;
        }
        return false;
    }

    std::vector<Entry> entries_;
    std::map<QString, std::size_t> owner_;
};

void markMenu(QMenu* menu) {
    Scope scope;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        scope.add(action);
        if (action->menu() != nullptr) markMenu(action->menu());
    }
    scope.apply();
}

}  // namespace

void assignMnemonics(QWidget* window) {
    if (window == nullptr) return;
    Scope scope;
    if (auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        for (QAction* action : bar->actions()) {
            scope.add(action);
            if (action->menu() != nullptr) markMenu(action->menu());
        }
    }
    std::vector<std::pair<QPoint, QPushButton*>> buttons;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->window() == window && (!b->isCheckable() || b->property(kKeepsCaption).toBool()))
            buttons.emplace_back(b->mapTo(window, QPoint(0, 0)), b);
    std::stable_sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    for (const auto& [at, button] : buttons) scope.add(button);
    scope.apply();
}

void refreshMnemonics(QWidget* widget) {
    if (widget != nullptr && widget->window()->isVisible()) assignMnemonics(widget->window());
}

}  // namespace uiqt
