// The panel resource loader: reads "KAVRO.uir" (JSON, see docs/uir-format.md)
// and builds a panel's window, controls, tab pages, timers and menu bar.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/paths.h"
#include "platform/ui_qt_internal.h"
#include "platform/ui_qt_limits.h"

namespace uiqt {
namespace {

// Holds the message of the latest failed load, already converted with toCp1252. A successful load
// does not clear it, so it means something only after LoadPanel has returned a negative number.
std::string lastError;

// The resource's own texts are either one text for every language or an
// object holding one text per language code. Codes in language-number order:
// number 1 is "es", 2 "en", and so on.
constexpr const char* kLanguages[] = {"es", "en", "de", "pt", "it"};
// An index, not a language number: number 2 is stored as 1. It is both the fallback text of textIn
// and the choice for a language number outside 1 to 5.
constexpr int kEnglish = 1;
int resourceLanguage = kEnglish;  // index into kLanguages
// Until the first UI_SetResourceLanguage the operator's language is not
// known yet; panels loaded meanwhile are remembered so that their texts can
// follow it once it is.
bool languageChosen = false;
// The whole resource object of a panel, by panel handle. The texts in all languages have to be
// kept, because the widgets hold just the one that was shown. UI_SetResourceLanguage empties the
// map on its first call.
std::map<int, QJsonObject> provisionalPanels;

// The text of a resource value in one language: that language's text, else
// the English one, else any text the object holds.
QString textIn(const QJsonValue& value, int language) {
    // A plain string is returned as it is. A missing value, a number or a list gives an empty
    // string, since QJsonValue::toString has no text for them.
    if (!value.isObject()) return value.toString();
    const QJsonObject texts = value.toObject();
    // With language 3 ("pt") and a value holding "es" and "en", the first turn finds nothing and
    // the second returns the English text. An empty string counts as found, so a text left blank
    // in one language stays blank instead of turning English.
    for (const char* code : {kLanguages[language], kLanguages[kEnglish]})
        if (texts.value(code).isString()) return texts.value(code).toString();
    // QJsonObject keeps its keys sorted, so this last resort gives the same answer at each load:
    // of "it" and "de" it takes "de".
    for (const QJsonValue each : texts)
        if (each.isString()) return each.toString();
    return QString();
}

// Reads the language as it is at the moment of the call. A panel built later follows a later
// choice; one already built changes through retextPanel alone.
QString text(const QJsonValue& value) { return textIn(value, resourceLanguage); }

// Tells a text that was given from one left out, which textIn cannot do, as it answers both a
// blank and a missing text with an empty string. The switch's "ON" and "OFF" defaults depend on
// this difference.
bool isText(const QJsonValue& value) { return value.isString() || value.isObject(); }

// The top-level window of a panel. Its close box asks the panel callback
// (event 11); the window itself stays open: the program decides.
class PanelWindow : public QWidget {
public:
    // Keeps the panel's number, not a reference to the Panel, and looks the panel up at each key
    // press.
    explicit PanelWindow(int handle) : QWidget(nullptr), handle_(handle) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Qt hides a window whose close event is accepted. Ignoring it first keeps the window open
        // whatever the callback does.
        event->ignore();
        // A local copy, so that the deferred action captures a number and not this window, which
        // may be gone by the time the action runs.
        const int handle = handle_;
        if (holdingEvents())
            defer([handle] { deliverPanel(handle, EVENT_CLOSE); });  // once the link is free
        else
            deliverPanel(handle, EVENT_CLOSE);
    }

    // Escape presses the panel's Close button (the control its close box
    // stands for), when it has one that can be pressed now; the main window
    // has none, so Escape never ends the program.
    void keyPressEvent(QKeyEvent* event) override {
        // Both steps can fail: the panel may no longer be found, and closeControl is 0 when the
        // resource names none. The control is looked up in this panel alone; controls on tab pages
        // belong to panels of their own.
        Panel* p = findPanel(handle_);
        Control* close = p != nullptr && p->closeControl != 0 ? findControl(handle_, p->closeControl) : nullptr;
        if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || close == nullptr || !close->body ||
            !close->body->isEnabled() || !close->body->isVisible()) {
            // Everything but a plain Escape with a usable Close button goes to the base class, so
            // other keys, and Escape with Shift or Ctrl, keep their usual handling.
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // The numbers are copied out because `close` points into the panel's control map, which
        // may have changed before a deferred action runs. The event delivered is the one a click
        // on a command button gives.
        const int handle = handle_, control = close->id;
        if (holdingEvents())
            defer([handle, control] { deliverCtrl(handle, control, EVENT_COMMIT); });
        else
            deliverCtrl(handle, control, EVENT_COMMIT);
    }

private:
    int handle_;
};

// Mouse and key events of one control, turned into callback events.
class ControlEvents : public QObject {
public:
    // The parent is the watched widget, so Qt deletes the filter together with it. The control is
    // known by its two numbers and not by a pointer, because a callback may discard the panel
    // between two events.
    ControlEvents(QObject* parent, int panel, int control) : QObject(parent), panel_(panel), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Looked up anew for each event. When the control is gone, the event passes through
        // untouched.
        Control* c = findControl(panel_, control_);
        if (c == nullptr) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A right click is the program's event when the control has a
            // callback; otherwise it opens the field's own menu (Copy).
            if (mouse->button() == Qt::RightButton && c->callback != nullptr) {
                // Returning true afterwards keeps the press from the widget. Nothing here touches
                // `c` after the delivery, since the callback may have removed the control.
                deliverCtrl(panel_, control_, EVENT_RIGHT_CLICK);
                return true;
            }
            if (mouse->button() == Qt::LeftButton && c->kind == Kind::Toggle && c->body && c->body->isEnabled()) {
                // The switch has not moved yet: the callback reads the old value.
                deliverCtrl(panel_, control_, EVENT_LEFT_CLICK);
                // `c` may be stale after the callback, so the control is looked up again. If it is
                // gone or was disabled by the callback, true swallows the press and the switch
                // does not move. Otherwise the press goes on to the button, and the toggled signal
                // then delivers EVENT_COMMIT with the new value.
                Control* after = findControl(panel_, control_);
                return after == nullptr || !after->body || !after->body->isEnabled();
            }
            return false;
        }
        case QEvent::FocusOut:
            // Leaving the field would take, or silently drop, what was typed.
            if (c->kind == Kind::Numeric && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                static_cast<NumberField*>(c->body.data())->refuseTyped();
            // The focus has already moved, so the event is passed on whatever refuseTyped
            // answered. A popup, such as the field's own menu, is left out above because the
            // operator comes back to the same field and what was typed must still be there.
            return false;
        case QEvent::ContextMenu:
            // Qt sends this event apart from the mouse press, so swallowing the press is not
            // enough to keep the menu away.
            return c->callback != nullptr;  // a right click is the program's event, not a menu
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (c->kind == Kind::Table && key->matches(QKeySequence::Copy)) {
                // Taken before the table sees the key, so the program's own copy routine runs in
                // place of the one built into the item view.
                copyTableSelection(*c);
                return true;
            }
            // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter);
            // both commit.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // What the operator typed is read before anything takes it.
            if (enter && c->kind == Kind::Numeric && static_cast<NumberField*>(c->body.data())->refuseTyped())
                return true;
            if (enter && c->kind == Kind::Numeric && c->commitOnEnterOnly) {
                // With keyboard tracking off, typed text is not yet the field's value.
                // Interpreting it first lets the callback read the new number. The key is then
                // consumed, so the spin box does not handle it a second time. A field without
                // commitOnEnterOnly gets Enter passed on and commits through valueChanged.
                if (auto* spin = qobject_cast<QAbstractSpinBox*>(c->body.data())) spin->interpretText();
                deliverCtrl(panel_, control_, EVENT_COMMIT);
                return true;
            }
            return false;
        }
        default:
            return false;
        }
        (void)watched;
    }

private:
    int panel_;
    int control_;
};

// Mouse and key events often arrive at an inner widget, such as the line edit of a spin box or the
// viewport of a table, so the same filter is put on the children too. Children made later are not
// watched, which is why createControl calls this last.
void watchEvents(QWidget* body, int panel, int control) {
    auto* filter = new ControlEvents(body, panel, control);
    body->installEventFilter(filter);
    for (QWidget* child : body->findChildren<QWidget*>()) child->installEventFilter(filter);
}

// A missing value or one of another type, such as the string "5", gives the fallback. A number
// that is not whole, such as 2.5, gives 0 and not the fallback, because QJsonValue::toInt returns
// its own default for it.
int intOf(const QJsonObject& o, const char* key, int fallback) {
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toInt() : fallback;
}

// The same rule as intOf, but fractions are kept.
double doubleOf(const QJsonObject& o, const char* key, double fallback) {
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

int textWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

// A parsed file with the date and size it had. Both must still match for the document to be used
// again, so an edited file is read afresh at the next load without restarting the program.
struct CachedDocument {
    QDateTime modified;
    qint64 size = -1;
    QJsonDocument document;
};
// Keyed by full path. The nodes of a std::map do not move, so a pointer handed out by readResource
// survives the loading of other files; when the same file has changed, its entry is overwritten in
// place.
std::map<QString, CachedDocument> documents;

// The parsed resource file, or null with lastError set.
const QJsonDocument* readResource(const QString& path, const QString& name) {
    // Returns a pointer into the cache, which the caller must not delete. The cheap tests on the
    // file's existence and size come first, then the cache, and only then are bytes read and
    // parsed.
    const QFileInfo info(path);
    if (!info.isFile()) {
        lastError = toCp1252(QString("%1: file not found (%2)").arg(name, QDir::toNativeSeparators(path)));
        return nullptr;
    }
    // Tested before opening, so an oversized file is never read into memory.
    if (info.size() > UIR_MAX_FILE_BYTES) {
        lastError = toCp1252(QString("%1: %2 bytes, beyond the limit of %3").arg(name).arg(info.size()).arg(UIR_MAX_FILE_BYTES));
        return nullptr;
    }
    auto it = documents.find(path);
    if (it != documents.end() && it->second.modified == info.lastModified() && it->second.size == info.size())
        return &it->second.document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        lastError = toCp1252(QString("%1: cannot be read: %2").arg(name, file.errorString()));
        return nullptr;
    }
    // Asks for one byte more than allowed: if that extra byte arrives, the file has outgrown the
    // limit since its size was taken. Reading it all would leave the amount of memory to the file.
    const QByteArray bytes = file.read(UIR_MAX_FILE_BYTES + 1);
    if (bytes.size() > UIR_MAX_FILE_BYTES) {  // it grew since
        lastError = toCp1252(QString("%1: more than %2 bytes").arg(name).arg(UIR_MAX_FILE_BYTES));
        return nullptr;
    }
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull()) {
        const int line = static_cast<int>(bytes.left(error.offset).count('\n')) + 1;
        lastError = toCp1252(QString("%1: line %2: %3").arg(name).arg(line).arg(error.errorString()));
        return nullptr;
    }
    // Checked once, here, so that LoadPanel can take "panels" as a list without testing it again.
    if (!doc.isObject() || !doc.object().value("panels").isArray()) {
        lastError = toCp1252(QString("%1: not a panel resource file (no \"panels\" list)").arg(name));
        return nullptr;
    }
    // The entry is written only after all checks have passed. A file that fails to parse is
    // therefore not remembered and is tried again at the next load.
    CachedDocument& cached = documents[path];
    cached.modified = info.lastModified();
    cached.size = info.size();
    cached.document = std::move(doc);
    return &cached.document;
}

// A name without a registered callback does not stop the load: the control is built with a null
// callback and this line on stderr is the only sign.
void warnUnknownCallback(const Panel& panel, int control, const std::string& name) {
    std::fprintf(stderr, "KAVRO: panel %d control %d: no callback is registered as \"%s\"\n", panel.handle, control,
                 name.c_str());
}

// A field the operator reads but does not edit: shaded, out of the tab order,
// its text selectable.
template <typename Field>
void showAsIndicator(Field* field) {
    // This is a template because QLineEdit and QAbstractSpinBox each declare their own
    // setReadOnly; their common base, QWidget, has none.
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);  // selectable and copied with Ctrl+C
    QPalette pal = field->palette();
    // The window's own colour as the field's ground: shaded in a light
    // palette and in a dark one alike.
    pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window));
    field->setPalette(pal);
}

// The order matters: type, then decimals, then range, then value, since a QDoubleSpinBox rounds
// and clamps what it is given by the settings it already has. No signal is connected yet, so
// setting the first value commits nothing.
NumberField* makeNumeric(QWidget* parent, Control& c, const QJsonObject& spec) {
    auto* spin = new NumberField(parent);
    // The C locale keeps the decimal point a point, whatever the system's regional settings.
    spin->setLocale(QLocale::c());
    // Without this, valueChanged would fire at each keystroke and typing 125 would commit 1, 12
    // and 125. Now it fires once, when the entry is finished.
    spin->setKeyboardTracking(false);
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spin->setAccelerated(true);
    const QString type = spec.value("data_type").toString("double");
    // Any other name, a misspelt one included, counts as double.
    c.numberType = type == "int" ? NumberType::Int : type == "unsigned" ? NumberType::Unsigned : NumberType::Double;
    double lo = -1e12, hi = 1e12;
    // The spin box stores a double, which holds every int and unsigned value exactly, so the full
    // ranges are usable.
    if (c.numberType == NumberType::Int) lo = INT_MIN, hi = INT_MAX;
    if (c.numberType == NumberType::Unsigned) lo = 0, hi = UINT_MAX;
    c.precision = c.numberType == NumberType::Double ? intOf(spec, "precision", 2) : 0;
    // Must come before setRange, which rounds the limits to the decimals in force. With the
    // default of two, a minimum of 0.001 set too early would become 0.
    spin->setDecimals(c.precision);
    spin->setRange(doubleOf(spec, "min", lo), doubleOf(spec, "max", hi));
    spin->setSingleStep(doubleOf(spec, "increment", 1.0));
    const QString units = spec.value("units").toString();
    if (!units.isEmpty()) spin->setSuffix(" " + units);
    // Without a "value" the field starts at 0, or at the minimum if that is above 0: a range from
    // 5 to 10 starts at 5, one from -10 to 10 at 0.
    spin->setValue(doubleOf(spec, "value", std::max(0.0, spin->minimum())));
    if (spec.value("readonly").toBool()) {
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        showAsIndicator(spin);
        c.indicator = true;
        spin->showNoValue();
    }
    // Read in two places that must agree: createControl leaves valueChanged unconnected for such a
    // field, and ControlEvents delivers the commit on Enter instead.
    c.commitOnEnterOnly = spec.value("commit").toString() == "enter";
    return spin;
}

QTableWidget* makeTable(QWidget* parent, Control& c, const QJsonObject& spec) {
    // At least one row and one column, so a zero or negative count in the resource still gives a
    // usable table.
    const int rows = std::max(1, intOf(spec, "rows", 1));
    const int columns = std::max(1, intOf(spec, "columns", 1));
    auto* table = new QTableWidget(rows, columns, parent);
    c.precision = intOf(spec, "precision", 2);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Cells can be selected and copied (Ctrl+C); clicking gives the table the
    // keyboard, Tab passes it by.
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->setFocusPolicy(Qt::ClickFocus);
    table->setAlternatingRowColors(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setDefaultSectionSize(intOf(spec, "column_width", 64));
    table->horizontalHeader()->setHighlightSections(false);
    table->verticalHeader()->setDefaultSectionSize(24);
    table->verticalHeader()->setHighlightSections(false);
    // Missing labels are filled with the position, counted from 1: three columns with the single
    // label "A" read "A", "2", "3". A label that is present but blank stays blank.
    QStringList columnLabels, rowLabels;
    for (const QJsonValue v : spec.value("column_labels").toArray()) columnLabels << text(v);
    for (const QJsonValue v : spec.value("row_labels").toArray()) rowLabels << text(v);
    while (columnLabels.size() < columns) columnLabels << QString::number(columnLabels.size() + 1);
    while (rowLabels.size() < rows) rowLabels << QString::number(rowLabels.size() + 1);
    table->setHorizontalHeaderLabels(columnLabels);
    table->setVerticalHeaderLabels(rowLabels);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < columns; ++col) {
            // Each cell gets its item now, so item(r, col) is not null after loading. The shown
            // text and the number are kept apart: the cell displays noValueText() while
            // Qt::UserRole holds 0.0.
            auto* item = new QTableWidgetItem(noValueText());
            item->setData(Qt::UserRole, 0.0);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, col, item);
        }
    return table;
}

// Used where the resource gives no width or no height. It must be called after the control is
// built: a command button 100 pixels wide in text gets 128, one of 40 gets the minimum of 90.
QSize defaultSize(Kind kind, QWidget* body, const QString& label) {
    switch (kind) {
    case Kind::Command: return {std::max(90, textWidth(body, label) + 28), 30};
    case Kind::Toggle: return {90, 30};
    case Kind::Ring: return {130, 26};
    case Kind::Numeric: return {110, 26};
    case Kind::String: return {150, 26};
    case Kind::Led: return {18, 18};
    case Kind::Picture: return {32, 32};
    case Kind::Frame: return {200, 100};
    case Kind::Tab: return {480, 200};
    case Kind::Chart: return {600, 320};
    case Kind::TextBox: return {400, 200};
    case Kind::List: return {400, 160};
    case Kind::Table: {
        // The header lengths are the sums of their sections, so the table is sized to show all its
        // cells: 5 columns of 64 need 320, plus the row header and 4 pixels.
        auto* t = static_cast<QTableWidget*>(body);
        const int w = t->verticalHeader()->sizeHint().width() + t->horizontalHeader()->length() + 4;
        const int h = t->horizontalHeader()->sizeHint().height() + t->verticalHeader()->length() + 4;
        return {w, h};
    }
    default: return body->sizeHint();
    }
}

// The "kind" names a resource may use. A new kind needs an entry here and a case in createControl;
// defaultSize needs one when the widget's own size hint will not do, and retextControl when it
// carries texts of its own.
const std::map<QString, Kind> kKinds = {
    {"command", Kind::Command}, {"toggle", Kind::Toggle}, {"ring", Kind::Ring},       {"numeric", Kind::Numeric},
    {"string", Kind::String},   {"text", Kind::Text},     {"led", Kind::Led},         {"picture", Kind::Picture},
    {"frame", Kind::Frame},     {"timer", Kind::Timer},   {"tab", Kind::Tab},         {"table", Kind::Table},
    {"chart", Kind::Chart},     {"textbox", Kind::TextBox}, {"list", Kind::List},
};

// Calls itself for submenus. `into` is null for the entries on the bar itself and the enclosing
// menu below that; all levels put their items into the one map of `bar`.
void buildMenu(MenuBar& bar, QMenuBar* qbar, QMenu* into, const QJsonArray& items) {
    for (const QJsonValue v : items) {
        const QJsonObject m = v.toObject();
        MenuItem item;
        item.id = intOf(m, "id", 0);
        const QString label = caption(text(m.value("label")));
        if (m.value("items").isArray()) {
            QMenu* menu = into != nullptr ? into->addMenu(label) : qbar->addMenu(label);
            // A submenu is represented by the action that opens it, so retextMenu can find and
            // relabel it by id like a plain item.
            item.action = menu->menuAction();
            buildMenu(bar, qbar, menu, m.value("items").toArray());
        } else {
            item.action = into != nullptr ? into->addAction(label) : qbar->addAction(label);
            // The slot captures the two numbers and no reference to `bar` or `item`; `item` is a
            // local that ends with this turn of the loop. The action is also the connection's
            // context, so the connection goes when the action is deleted.
            const int barHandle = bar.handle, id = item.id;
            QObject::connect(item.action.data(), &QAction::triggered, item.action.data(),
                             [barHandle, id] { deliverMenu(barHandle, id); });
        }
        item.action->setData(item.id);
        item.action->setObjectName(QString("menu_%1").arg(item.id));
        item.callbackName = m.value("callback").toString().toStdString();
        if (!item.callbackName.empty()) {
            item.callback = FindMenuCallback(item.callbackName.c_str());
            if (item.callback == nullptr)
                std::fprintf(stderr, "KAVRO: menu item %d: no callback is registered as \"%s\"\n", item.id,
                             item.callbackName.c_str());
        }
        // The map is keyed by id, so an id used again replaces the earlier entry. An item without
        // an "id" is stored under 0.
        bar.items[item.id] = item;
    }
}

// Returns false with `error` set at the first control that cannot be built. What was built until
// then stays in the panel, and LoadPanel discards it.
bool buildPanel(Panel& panel, const QJsonObject& spec, QString& error) {
    // Just the number is stored. The control does not exist yet; PanelWindow looks it up when
    // Escape is pressed.
    panel.closeControl = intOf(spec, "close_control", 0);
    panel.callbackName = spec.value("callback").toString().toStdString();
    if (!panel.callbackName.empty()) {
        panel.callback = FindPanelCallback(panel.callbackName.c_str());
        if (panel.callback == nullptr)
            std::fprintf(stderr, "KAVRO: panel %d: no callback is registered as \"%s\"\n", intOf(spec, "resource", 0),
                         panel.callbackName.c_str());
    }
    if (spec.value("menubar").isObject()) {
        MenuBar& bar = addMenuBar(panel.handle);
        panel.menuBar = bar.handle;
        auto* qbar = new QMenuBar(panel.window);
        bar.bar = qbar;
        // Relies on the QVBoxLayout that createWindowPanel gives a window. A bar set through the
        // layout sits above the content and adds to the window's height, so the controls keep
        // their coordinates.
        static_cast<QVBoxLayout*>(panel.window->layout())->setMenuBar(qbar);
        buildMenu(bar, qbar, nullptr, spec.value("menubar").toObject().value("items").toArray());
    }
    const QJsonArray controls = spec.value("controls").toArray();
    // Controls are made in the resource's order, which is also Qt's default order for Tab and for
    // stacking: a later control lies over an earlier one.
    for (int i = 0; i < controls.size(); ++i) {
        if (!createControl(panel, controls.at(i).toObject(), error)) {
            // Each level puts its place in front, counted from 0, so a fault on a tab page reads
            // "control #3: page 0 control #1: id 5 is used twice".
            error = QString("control #%1: %2").arg(i).arg(error);
            return false;
        }
    }
    return true;
}

}  // namespace

// Buttons, menus, tabs and group boxes take a single '&' as the mark of a shortcut letter.
// Doubled, it is shown as written: "A & B" becomes "A && B". Plain-text labels do not go through
// here.
QString caption(const QString& text) {
    QString out = text;
    return out.replace('&', "&&");
}

// The way back from caption, which also drops shortcut marks: "&Save && exit" gives "Save & exit".
// The retext functions need it, because a widget returns its text with the marks while the
// resource has none. A lone '&' at the very end is kept.
QString uncaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" is a literal '&'; "&x" marks x as the mnemonic
        out += text[i];
    }
    return out;
}

void LedWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The smaller side decides, less one pixel all round for the outline. A widget of 30 by 18
    // gets a circle of 16, centred with its left edge at 7.
    const qreal d = std::min(width(), height()) - 2.0;
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    // A lamp without a value is drawn as a dotted ring with a dash, using neither of its two
    // colours, so it cannot be mistaken for one that is off.
    if (!given) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText), 1,
                      Qt::DotLine));
        p.drawEllipse(r);
        p.drawLine(QPointF(r.left() + d / 4, r.center().y()), QPointF(r.right() - d / 4, r.center().y()));
        return;
    }
    QColor fill = on ? onColor : offColor;
    if (!isEnabled()) fill = fill.lighter(150);
    // The bright spot lies up and to the left of the centre by a fifth of the diameter, which
    // makes the lamp look round. For a diameter of 16 that is 3.2 pixels each way, with the
    // gradient reaching out to 12.
    QRadialGradient g(r.center() - QPointF(d / 5, d / 5), d * 0.75);
    g.setColorAt(0, fill.lighter(on ? 160 : 130));
    g.setColorAt(1, fill);
    p.setBrush(g);
    p.setPen(QPen(QColor(0x30, 0x34, 0x3A), 1));
    p.drawEllipse(r);
}

// The current directory wins over the program's. An absolute path is returned without checking
// that it exists; a relative name found in neither place gives an empty string.
QString locateFile(const QString& name) {
    if (name.isEmpty()) return QString();
    if (QFileInfo(name).isAbsolute()) return name;
    if (QFileInfo(QDir::current().filePath(name)).isFile()) return QDir::current().filePath(name);
    const QString inProgramDir = QString::fromStdString(ProgramFile(name.toStdString().c_str()));
    return QFileInfo(inProgramDir).isFile() ? inProgramDir : QString();
}

Panel& createWindowPanel(const QString& title, int width, int height) {
    Panel& panel = addPanel();
    auto* window = new PanelWindow(panel.handle);
    window->setWindowTitle(title);
    window->setObjectName(QString("panel_%1").arg(panel.handle));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the window to the size of its layout, so the operator cannot resize it and it grows by
    // itself when a menu bar is added.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* content = new QWidget(window);
    // Never below one pixel, even when the resource gives zero or a negative size.
    content->setFixedSize(std::max(1, width), std::max(1, height));
    layout->addWidget(content);
    panel.window = window;
    // Controls are children of the content and are placed in its coordinates. For a window the two
    // widgets differ; for a tab page createControl sets both to the same one.
    panel.content = content;
    return panel;
}

// Works from the body's present geometry and visibility, so it must run after those are set, and
// again when the label's text changes, as its width does too.
void placeLabel(Control& c) {
    if (!c.label || !c.body) return;
    c.label->adjustSize();
    const QRect b = c.body->geometry();
    const QSize s = c.label->sizeHint();
    // For a body at (100, 50), 26 high, and a label of 40 by 16, the left position puts the label
    // at (54, 55), centred with a gap of 6. The upper one puts it at (100, 32) and makes it at
    // least as wide as the body.
    if (c.labelLeft)
        c.label->setGeometry(b.left() - 6 - s.width(), b.top() + (b.height() - s.height()) / 2, s.width(), s.height());
    else
        c.label->setGeometry(b.left(), b.top() - s.height() - 2, std::max(s.width(), b.width()), s.height());
    // isVisibleTo asks whether the body would show once its parent does. isVisible would be false
    // while the window is still hidden, and all labels placed during loading would stay hidden.
    c.label->setVisible(c.body->isVisibleTo(c.body->parentWidget()) && !c.label->text().isEmpty());
}

// On false, `error` says why and the panel may be left with a half-built control, so the caller
// has to discard the panel.
bool createControl(Panel& panel, const QJsonObject& spec, QString& error) {
    const int id = intOf(spec, "id", 0);
    // A missing "id" reads as 0 and is refused here as well; 0 serves elsewhere as "no control",
    // as in closeControl.
    if (id <= 0) {
        error = "missing positive \"id\"";
        return false;
    }
    // Ids need to be unique within one panel only. A tab page is a panel of its own and may use
    // the same ids again.
    if (panel.controls.count(id) != 0) {
        error = QString("id %1 is used twice").arg(id);
        return false;
    }
    const auto kindIt = kKinds.find(spec.value("kind").toString());
    if (kindIt == kKinds.end()) {
        error = QString("unknown kind \"%1\"").arg(spec.value("kind").toString());
        return false;
    }
    // The entry is created after the checks, so a refused control leaves nothing in the map.
    Control& c = panel.controls[id];
    c.id = id;
    c.kind = kindIt->second;
    QWidget* parent = panel.content;
    const QString label = text(spec.value("label"));
    // The slots below capture this number and the id, never `panel` or `c`, which may be gone when
    // the signal comes.
    const int handle = panel.handle;
    // Stays true for the kinds whose label is a separate QLabel beside the body. The cases that
    // show the label themselves, or have no use for one, set it to false.
    bool outsideLabel = true;

    switch (c.kind) {
    case Kind::Command: {
        auto* button = new QPushButton(caption(label), parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [handle, id] { deliverCtrl(handle, id, EVENT_COMMIT); });
        c.body = button;
        outsideLabel = false;
        break;
    }
    case Kind::Toggle: {
        auto* button = new QPushButton(parent);
        button->setCheckable(true);
        button->setAutoDefault(false);
        if (spec.value("one_caption").toBool()) {
            // Looks like any button; stays down while on; its caption, the
            // label, is the same in both states and so has its own letter.
            c.oneCaption = true;
            c.onText = c.offText = label;
            // The starting state is set before the signal is connected, so loading a panel does
            // not call the callback. The other switch, the ring and the numeric field keep the
            // same order.
            button->setChecked(spec.value("value").toInt() != 0);
            button->setText(caption(label));
            button->setProperty(kKeepsCaption, true);
            QObject::connect(button, &QPushButton::toggled, button,
                             [handle, id](bool) { deliverCtrl(handle, id, EVENT_COMMIT); });
            c.body = button;
            outsideLabel = false;
            break;
        }
        // The default applies only when the text is left out; an empty "on_text" gives a blank
        // button.
        c.onText = isText(spec.value("on_text")) ? text(spec.value("on_text")) : QString("ON");
        c.offText = isText(spec.value("off_text")) ? text(spec.value("off_text")) : QString("OFF");
        const bool on = spec.value("value").toInt() != 0;
        button->setChecked(on);
        button->setText(caption(on ? c.onText : c.offText));
        button->setStyleSheet(
            "QPushButton { border: 1px solid #8a939c; border-radius: 4px; padding: 3px 10px;"
            " background: #e4e7eb; color: #30343a; font-weight: bold; }"
            "QPushButton:checked { background: #2e9e55; border-color: #217a40; color: white; }"
            "QPushButton:disabled { color: #9aa1a8; }");
        QObject::connect(button, &QPushButton::toggled, button, [handle, id](bool checked) {
            if (Control* t = findControl(handle, id)) {
                // The caption is changed first and the event delivered last, because the callback
                // may discard the panel and with it `t` and the button.
                static_cast<QPushButton*>(t->body.data())->setText(caption(checked ? t->onText : t->offText));
                deliverCtrl(handle, id, EVENT_COMMIT);
            }
        });
        c.body = button;
        break;
    }
    case Kind::Ring: {
        auto* combo = new QComboBox(parent);
        for (const QJsonValue v : spec.value("items").toArray()) {
            const QJsonObject item = v.toObject();
            // The program's value travels with the entry as its data, so it need not match the
            // position in the list.
            combo->addItem(text(item.value("label")), item.value("value").toInt());
        }
        if (spec.value("value").isDouble()) {
            // With items valued 10, 20 and 30, a "value" of 20 selects index 1. A value that no
            // item has gives -1, and the first item stays selected.
            const int at = combo->findData(spec.value("value").toInt());
            if (at >= 0) combo->setCurrentIndex(at);
        }
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                         [handle, id](int) { deliverCtrl(handle, id, EVENT_COMMIT); });
        c.body = combo;
        break;
    }
    case Kind::Numeric: {
        NumberField* spin = makeNumeric(parent, c, spec);
        spin->panel = handle;
        spin->control = id;
        // A field that commits on Enter alone gets no connection here, or stepping with the arrows
        // would commit as well.
        if (!c.commitOnEnterOnly)
            QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                             [handle, id](double) { deliverCtrl(handle, id, EVENT_COMMIT); });
        c.body = spin;
        break;
    }
    case Kind::String: {
        auto* edit = new QLineEdit(spec.value("value").toString(), parent);
        // Set after the text, and QLineEdit cuts what is too long: a starting value beyond the
        // limit loses its end.
        if (spec.value("max_length").isDouble()) edit->setMaxLength(spec.value("max_length").toInt());
        if (spec.value("readonly").toBool()) showAsIndicator(edit);
        QObject::connect(edit, &QLineEdit::returnPressed, edit, [handle, id] { deliverCtrl(handle, id, EVENT_COMMIT); });
        c.body = edit;
        break;
    }
    case Kind::Text: {
        // "value" comes before "label" when both are present. retextControl makes the same choice
        // and must be changed together with this one.
        auto* message = new QLabel(spec.contains("value") ? text(spec.value("value")) : label, parent);
        // Otherwise QLabel would guess, and a text that looks like markup would be rendered
        // instead of shown as written.
        message->setTextFormat(Qt::PlainText);
        QFont font = message->font();
        if (spec.value("bold").toBool()) font.setBold(true);
        if (spec.value("size").isDouble()) font.setPointSizeF(spec.value("size").toDouble());
        message->setFont(font);
        const QString align = spec.value("align").toString();
        message->setAlignment((align == "center"  ? Qt::AlignHCenter
                               : align == "right" ? Qt::AlignRight
                                                  : Qt::AlignLeft) |
                              Qt::AlignVCenter);
        // Without a "width" the label fits itself to its text, at loading and after a change of
        // language. With one, the box is fixed and long text wraps.
        c.autoSize = !spec.value("width").isDouble();
        if (!c.autoSize) message->setWordWrap(true);
        c.body = message;
        outsideLabel = false;
        break;
    }
    case Kind::Led: {
        auto* led = new LedWidget(parent);
        if (spec.value("on_color").isString()) led->onColor = QColor(spec.value("on_color").toString());
        if (spec.value("off_color").isString()) led->offColor = QColor(spec.value("off_color").toString());
        led->on = spec.value("value").toInt() != 0;
        // A lamp has a value only if the resource gives a number; without it paintEvent draws the
        // dotted ring, whatever `on` holds.
        led->given = spec.value("value").isDouble();
        c.body = led;
        break;
    }
    case Kind::Picture: {
        auto* picture = new QLabel(noValueText(), parent);  // until it has an image: nothing read
        picture->setAlignment(Qt::AlignCenter);
        c.body = picture;
        break;
    }
    case Kind::Frame: {
        auto* frame = new QGroupBox(caption(label), parent);
        // The controls seen inside a frame are its siblings, not its children, so the frame must
        // let the mouse through to them. Further down it is also lowered behind them.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        c.body = frame;
        outsideLabel = false;
        break;
    }
    case Kind::Timer: {
        auto* timer = new QTimer(parent);
        timer->setTimerType(Qt::PreciseTimer);
        // The resource counts in seconds, QTimer in whole milliseconds: 0.25 becomes 250, and a
        // missing interval 1000.
        timer->setInterval(static_cast<int>(std::lround(doubleOf(spec, "interval", 1.0) * 1000.0)));
        QObject::connect(timer, &QTimer::timeout, timer, [handle, id] { deliverTick(handle, id); });
        c.timer = timer;
        // Runs unless the resource says otherwise. Ticks come from the event loop, so the first
        // cannot arrive while this function is still building the panel.
        if (spec.value("enabled").toBool(true)) timer->start();
        outsideLabel = false;
        break;
    }
    case Kind::Tab: {
        auto* tabs = new QTabWidget(parent);
        c.body = tabs;
        const QJsonArray pages = spec.value("pages").toArray();
        for (int p = 0; p < pages.size(); ++p) {
            const QJsonObject page = pages.at(p).toObject();
            auto* pageWidget = new QWidget(tabs);
            tabs->addTab(pageWidget, caption(text(page.value("label"))));
            // Each page becomes a panel with its own handle and its own set of ids, tied to the
            // panel holding the tab through `owner`. Its controls are then made by this same
            // function, so a page may hold another tab.
            Panel& pagePanel = addPanel();
            pagePanel.owner = handle;
            pagePanel.window = pageWidget;
            pagePanel.content = pageWidget;
            pageWidget->setObjectName(QString("panel_%1").arg(pagePanel.handle));
            // Kept in tab order, so that pages[p] belongs to tab p; retextControl depends on it.
            c.pages.push_back(pagePanel.handle);
            const QJsonArray pageControls = page.value("controls").toArray();
            for (int i = 0; i < pageControls.size(); ++i)
                if (!createControl(pagePanel, pageControls.at(i).toObject(), error)) {
                    error = QString("page %1 control #%2: %3").arg(p).arg(i).arg(error);
                    return false;
                }
        }
        // Comes after the pages are added, since an index can only be selected once its tab
        // exists.
        if (spec.value("value").isDouble()) tabs->setCurrentIndex(spec.value("value").toInt());
        outsideLabel = false;
        break;
    }
    case Kind::Table: c.body = makeTable(parent, c, spec); break;
    case Kind::Chart:
        c.body = makeChart(parent);
        outsideLabel = false;
        break;
    case Kind::TextBox: c.body = makeTextBox(parent, intOf(spec, "max_lines", 0)); break;
    case Kind::List: {
        c.body = makeList(parent, handle, id);
        QStringList headings;
        for (const QJsonValue v : spec.value("column_labels").toArray()) headings << text(v);
        if (!headings.isEmpty()) {
            // The headings decide the number of columns: three labels make three columns. Without
            // any, the list stays as makeList built it.
            auto* list = static_cast<QTableWidget*>(c.body.data());
            list->setColumnCount(static_cast<int>(headings.size()));
            list->setHorizontalHeaderLabels(headings);
        }
        break;
    }
    }

    Control& made = panel.controls[id];  // the map is stable; keep one name
    made.callbackName = spec.value("callback").toString().toStdString();
    if (!made.callbackName.empty()) {
        made.callback = FindCtrlCallback(made.callbackName.c_str());
        if (made.callback == nullptr) warnUnknownCallback(panel, id, made.callbackName);
    }
    if (!made.body) return true;  // a timer

    QWidget* body = made.body;
    body->setObjectName(QString("ctrl_%1").arg(id));
    const QSize size = defaultSize(made.kind, body, label);
    // A text that fits itself is only moved. Giving it a size here would undo the fit, and the
    // "height" of such a text is therefore not used.
    if (made.kind == Kind::Text && made.autoSize) {
        body->adjustSize();
        body->move(intOf(spec, "left", 0), intOf(spec, "top", 0));
    } else {
        body->setGeometry(intOf(spec, "left", 0), intOf(spec, "top", 0), intOf(spec, "width", size.width()),
                          intOf(spec, "height", size.height()));
    }
    if (made.kind == Kind::Picture && spec.value("image").isString()) {
        made.imageFile = spec.value("image").toString();
        // Needs the final size of the body, so it follows setGeometry. When no icon is returned,
        // the label goes on showing the text for no value.
        if (const QIcon* image = sharedIcon(made.imageFile))
            static_cast<QLabel*>(body)->setPixmap(image->pixmap(body->size() - QSize(2, 2)));
    }
    if (made.kind == Kind::Frame) body->lower();
    if (isText(spec.value("tooltip"))) body->setToolTip(text(spec.value("tooltip")));
    if (spec.value("dimmed").toBool()) body->setEnabled(false);
    if (spec.contains("visible") && !spec.value("visible").toBool(true)) body->setVisible(false);
    // The label is a sibling of the body, so Qt does not carry the body's state over to it:
    // whether it is enabled is copied here, and whether it shows is settled by placeLabel.
    if (outsideLabel) {
        made.labelLeft = spec.value("label_position").toString() == "left";
        auto* l = new QLabel(label, parent);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(QString("label_%1").arg(id));
        l->setAlignment(made.labelLeft ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignBottom));
        made.label = l;
        l->setEnabled(body->isEnabled());
        placeLabel(made);
    }
    watchEvents(body, handle, id);
    return true;
}

namespace {

// Puts the text of `to` in place of the text of `from` where a resource
// value is still shown as it was loaded; a text the program has set since
// then stays. A plain text reads the same in every language.
template <typename Apply>
void retext(const QJsonValue& value, const QString& shown, int from, int to, Apply apply) {
    // `from` and `to` are indexes into kLanguages. If the shown text is still the one textIn gave
    // for `from`, it came from the resource and may be replaced; when both languages read the
    // same, nothing is applied.
    if (!value.isObject()) return;
    const QString was = textIn(value, from);
    const QString now = textIn(value, to);
    if (shown == was && now != was) apply(now);
}

// Declared ahead because the two functions call each other: a tab goes through the controls of its
// pages.
void retextControls(int panel, const QJsonArray& specs, int from, int to);

// Mirrors createControl: it reads the same keys of the same object and finds the widget by id. A
// control that is no longer there is skipped.
void retextControl(int panel, const QJsonObject& spec, int from, int to) {
    Control* c = findControl(panel, intOf(spec, "id", 0));
    if (c == nullptr) return;
    if (c->label)
        retext(spec.value("label"), c->label->text(), from, to, [c](const QString& t) {
            c->label->setText(t);
            placeLabel(*c);
        });
    QWidget* body = c->body;
    if (body == nullptr) return;
    retext(spec.value("tooltip"), body->toolTip(), from, to, [body](const QString& t) { body->setToolTip(t); });
    switch (c->kind) {
    case Kind::Command: {
        auto* button = static_cast<QPushButton*>(body);
        // The button's text carries doubled or marking '&' signs, so it is compared without them
        // and written back through caption.
        retext(spec.value("label"), uncaption(button->text()), from, to,
               [button](const QString& t) { button->setText(caption(t)); });
        break;
    }
    case Kind::Frame: {
        auto* frame = static_cast<QGroupBox*>(body);
        retext(spec.value("label"), uncaption(frame->title()), from, to,
               [frame](const QString& t) { frame->setTitle(caption(t)); });
        break;
    }
    case Kind::Text: {
        auto* message = static_cast<QLabel*>(body);
        const bool autoSize = c->autoSize;
        retext(spec.contains("value") ? spec.value("value") : spec.value("label"), message->text(), from, to,
               [message, autoSize](const QString& t) {
                   message->setText(t);
                   if (autoSize) message->adjustSize();
               });
        break;
    }
    case Kind::Toggle: {
        if (c->oneCaption) {
            auto* button = static_cast<QPushButton*>(body);
            // Compared with the stored text rather than the button's. Both states get the new one,
            // as when the control was made.
            retext(spec.value("label"), c->onText, from, to, [c, button](const QString& t) {
                c->onText = c->offText = t;
                button->setText(caption(t));
            });
            break;
        }
        // Both stored texts are changed, not just the visible one, so that the next press shows
        // the right language. A default "ON" or "OFF" has no object in the resource and is left
        // alone.
        retext(spec.value("on_text"), c->onText, from, to, [c](const QString& t) { c->onText = t; });
        retext(spec.value("off_text"), c->offText, from, to, [c](const QString& t) { c->offText = t; });
        auto* button = static_cast<QPushButton*>(body);
        button->setText(caption(button->isChecked() ? c->onText : c->offText));
        break;
    }
    case Kind::Ring: {
        auto* combo = static_cast<QComboBox*>(body);
        const QJsonArray items = spec.value("items").toArray();
        // The program may have added or removed entries since loading, so the loop stops at the
        // shorter of the two lists. An entry's text is replaced in place; its value and the
        // selection stay.
        for (int i = 0; i < std::min(static_cast<int>(items.size()), combo->count()); ++i)
            retext(items.at(i).toObject().value("label"), combo->itemText(i), from, to,
                   [combo, i](const QString& t) { combo->setItemText(i, t); });
        break;
    }
    case Kind::Table: {
        auto* table = static_cast<QTableWidget*>(body);
        const QJsonArray columns = spec.value("column_labels").toArray();
        for (int i = 0; i < std::min(static_cast<int>(columns.size()), table->columnCount()); ++i)
            if (QTableWidgetItem* h = table->horizontalHeaderItem(i))
                retext(columns.at(i), h->text(), from, to, [h](const QString& t) { h->setText(t); });
        const QJsonArray rows = spec.value("row_labels").toArray();
        for (int i = 0; i < std::min(static_cast<int>(rows.size()), table->rowCount()); ++i)
            if (QTableWidgetItem* h = table->verticalHeaderItem(i))
                retext(rows.at(i), h->text(), from, to, [h](const QString& t) { h->setText(t); });
        break;
    }
    case Kind::Tab: {
        auto* tabs = static_cast<QTabWidget*>(body);
        const QJsonArray pages = spec.value("pages").toArray();
        const std::vector<int>& pagePanels = c->pages;
        for (int p = 0; p < std::min(static_cast<int>(pages.size()), tabs->count()); ++p) {
            const QJsonObject page = pages.at(p).toObject();
            retext(page.value("label"), uncaption(tabs->tabText(p)), from, to,
                   [tabs, p](const QString& t) { tabs->setTabText(p, caption(t)); });
            // The tab widget may hold more tabs than there are page panels on record, so the index
            // is checked before the page's controls are visited.
            if (p < static_cast<int>(pagePanels.size()))
                retextControls(pagePanels[static_cast<std::size_t>(p)], page.value("controls").toArray(), from, to);
        }
        break;
    }
    default: break;
    }
}

void retextControls(int panel, const QJsonArray& specs, int from, int to) {
    for (const QJsonValue spec : specs) retextControl(panel, spec.toObject(), from, to);
}

// Items are found by id in the flat map, while the walk follows the nesting of the resource. A
// submenu is entered even when its own item was not found.
void retextMenu(MenuBar& bar, const QJsonArray& items, int from, int to) {
    for (const QJsonValue v : items) {
        const QJsonObject m = v.toObject();
        auto it = bar.items.find(intOf(m, "id", 0));
        if (it != bar.items.end() && it->second.action) {
            QAction* action = it->second.action;
            retext(m.value("label"), uncaption(action->text()), from, to,
                   [action](const QString& t) { action->setText(caption(t)); });
        }
        if (m.value("items").isArray()) retextMenu(bar, m.value("items").toArray(), from, to);
    }
}

// Goes through a panel in three parts: title, menu bar and controls. Pages of a tab are reached
// through the tab control, so they need no entry of their own in provisionalPanels.
void retextPanel(Panel& panel, const QJsonObject& spec, int from, int to) {
    if (panel.window) {
        QWidget* window = panel.window;
        retext(spec.value("title"), window->windowTitle(), from, to,
               [window](const QString& t) { window->setWindowTitle(t); });
    }
    if (MenuBar* bar = findMenuBar(panel.menuBar))
        retextMenu(*bar, spec.value("menubar").toObject().value("items").toArray(), from, to);
    retextControls(panel.handle, spec.value("controls").toArray(), from, to);
}

}  // namespace

// The reverse of the subtraction in UI_SetResourceLanguage: index 1 is language number 2.
int languageNumber() { return resourceLanguage + 1; }

}  // namespace uiqt

using namespace uiqt;

void UI_SetResourceLanguage(int languageNumber) {
    // Number 3 becomes index 2, "de". Anything outside 1 to 5, such as 0 or 6, falls back to
    // English, which keeps the index inside kLanguages. The 5 has to grow with that list.
    const int language = languageNumber >= 1 && languageNumber <= 5 ? languageNumber - 1 : kEnglish;
    // Saved before it is overwritten: retext recognises a loaded text by the language it was
    // loaded in.
    const int from = resourceLanguage;
    resourceLanguage = language;
    // From the second call on, the new language applies to panels loaded afterwards; those already
    // open keep their texts.
    if (languageChosen) return;
    languageChosen = true;
    for (const auto& [handle, spec] : provisionalPanels)
        if (Panel* panel = findPanel(handle)) {
            retextPanel(*panel, spec, from, language);
            refreshMnemonics(panel->window);
        }
    // The objects are not needed again: with languageChosen set, LoadPanel adds no more.
    provisionalPanels.clear();
}

// Returns the new panel's handle, or a negative number with lastError set: -1 before the user
// interface has been started, -2 when the file cannot be used, -3 when the panel breaks a limit or
// cannot be built, -4 when the file has no such panel. The first argument is not used.
int LoadPanel(int, const char* fileName, int resourceId) {
    const QString name = QString::fromLocal8Bit(fileName != nullptr ? fileName : "");
    // Must come first: a QWidget cannot be made before the QApplication exists.
    if (!applicationReady()) {
        lastError = toCp1252(name + ": the user interface has not been started");
        return -1;
    }
    const QString path = QString::fromStdString(ProgramFile(name.toLocal8Bit().constData()));
    const QJsonDocument* doc = readResource(path, name);
    if (doc == nullptr) return -2;
    // A copy that shares its data with the cached document, so it stays good even if the cache
    // entry is replaced while the panel is being built.
    const QJsonArray list = doc->object().value("panels").toArray();
    for (const QJsonValue v : list) {
        const QJsonObject spec = v.toObject();
        if (intOf(spec, "resource", 0) != resourceId) continue;
        QString limit;
        // Checked on the resource object, before any window exists, so a refusal here has nothing
        // to discard.
        if (!checkPanelLimits(spec, limit)) {
            lastError = toCp1252(QString("%1: panel %2: %3").arg(name).arg(resourceId).arg(limit));
            return -3;
        }
        Panel& panel = createWindowPanel(text(spec.value("title")), intOf(spec, "width", 400),
                                         intOf(spec, "height", 300));
        // Kept apart because `panel` must not be used any more once DiscardPanel has run.
        const int handle = panel.handle;
        QString error;
        if (!buildPanel(panel, spec, error)) {
            DiscardPanel(handle);
            lastError = toCp1252(QString("%1: panel %2: %3").arg(name).arg(resourceId).arg(error));
            return -3;
        }
        // Remembered only after a complete build, and only while the operator's language is still
        // unknown.
        if (!languageChosen) provisionalPanels[handle] = spec;
        return handle;
    }
    lastError = toCp1252(QString("%1: panel %2 not found").arg(name).arg(resourceId));
    return -4;
}

// The pointer leads into lastError, so a caller who needs the message beyond the next load must
// copy it. Before any failure it is an empty string, not null.
const char* UI_LastError() { return uiqt::lastError.c_str(); }
