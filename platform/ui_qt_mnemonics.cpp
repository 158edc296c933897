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
#include <vector>

#include "platform/mnemonic_choice.h"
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

// The captions of one scope: a window (its menu bar titles and buttons) or
// one menu (its items); their letters are chosen as platform/mnemonic_choice.h
// says, with Qt's view of letters and capitals.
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
        std::vector<std::u32string> captions;
        for (const Entry& e : entries_) {
            std::u32string units;
            for (QChar c : e.plain) units += static_cast<char32_t>(c.unicode());
            captions.push_back(units);
        }
        const ReglaMnemonicos qt{[](char32_t c) { return QChar(static_cast<char16_t>(c)).isLetterOrNumber(); },
                                 [](char32_t c) { return static_cast<char32_t>(QChar(static_cast<char16_t>(c)).toUpper().unicode()); }};
        const std::vector<std::ptrdiff_t> at = ChooseMnemonics(captions, qt);
        for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].set(marked(entries_[i].plain, at[i]));
    }

private:
    struct Entry {
        QString plain;
        std::function<void(const QString&)> set;
    };
    std::vector<Entry> entries_;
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
