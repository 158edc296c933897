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
#include <vector>

#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

// The keys taken in one scope: a window (its menu bar titles and buttons) or
// one menu (its items).
class Scope {
public:
    // Where the mark goes in `plain`: the first letter or digit that no
    // earlier caption of the scope took, a plain ASCII one if there is any (a
    // key on every keyboard), else any; -1 when every one is taken.
    qsizetype pick(const QString& plain) {
        for (const bool asciiOnly : {true, false}) {
            for (qsizetype i = 0; i < plain.size(); ++i) {
                const QChar ch = plain[i];
                if (!ch.isLetterOrNumber() || (asciiOnly && ch.unicode() > 0x7F)) continue;
                const QString key = QString(ch).toUpper();
                if (taken_.contains(key)) continue;
                taken_ << key;
                return i;
            }
        }
        return -1;
    }

private:
    QStringList taken_;
};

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

template <typename Item>
void mark(Item* item, Scope& scope) {
    const QString plain = uncaption(item->text());
    const QString text = marked(plain, scope.pick(plain));
    if (item->text() != text) item->setText(text);
}

void markMenu(QMenu* menu) {
    Scope scope;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        mark(action, scope);
        if (action->menu() != nullptr) markMenu(action->menu());
    }
}

}  // namespace

void assignMnemonics(QWidget* window) {
    if (window == nullptr) return;
    Scope scope;
    if (auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        for (QAction* action : bar->actions()) {
            mark(action, scope);
            if (action->menu() != nullptr) markMenu(action->menu());
        }
    }
    std::vector<std::pair<QPoint, QPushButton*>> buttons;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->window() == window && !b->isCheckable()) buttons.emplace_back(b->mapTo(window, QPoint(0, 0)), b);
    std::stable_sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    for (const auto& [at, button] : buttons) mark(button, scope);
}

void refreshMnemonics(QWidget* widget) {
    if (widget != nullptr && widget->window()->isVisible()) assignMnemonics(widget->window());
}

}  // namespace uiqt
