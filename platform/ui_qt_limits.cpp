/*
 * Walks the JSON description of one panel and stops at the first value beyond a limit, leaving a
 * message that says where it stands. The panel's own size comes first, then checkControls goes
 * through the controls and recurses into tab pages, and last checkValue sweeps the whole tree for
 * long texts, large lists and deep nesting. One Count runs through the whole recursion, so
 * controls on tab pages add to their panel's total.
 */
#include "platform/ui_qt_limits.h"

#include <QJsonArray>

#include <cmath>

namespace uiqt {
namespace {

// Always returns false, so that a check can fill the error and fail in one return statement.
bool over(QString& error, const QString& where, double value, const char* what, double limit) {
    error = QString("%1%2 %3, beyond the limit of %4").arg(where).arg(value, 0, 'g', 12).arg(what).arg(limit, 0, 'g', 12);
    return false;
}

// Every text, list and object of the description, at any depth.
bool checkValue(const QJsonValue& v, int depth, const QString& where, QString& error) {
    // Tested before going deeper, which bounds the recursion. The panel is depth 0, its control
    // list 1 and a control 2; each tab level adds four (pages, page, controls, control).
    if (depth > UIR_MAX_NESTING) return over(error, where, depth, "levels of nesting", UIR_MAX_NESTING);
    if (v.isString()) {
        const auto n = v.toString().size();
        return n <= UIR_MAX_TEXT || over(error, where, static_cast<double>(n), "characters in a text", UIR_MAX_TEXT);
    }
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() > UIR_MAX_LIST) return over(error, where, static_cast<double>(a.size()), "entries in a list", UIR_MAX_LIST);
        for (const QJsonValue each : a)
            if (!checkValue(each, depth + 1, where, error)) return false;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.size() > UIR_MAX_LIST) return over(error, where, static_cast<double>(o.size()), "keys in an object", UIR_MAX_LIST);
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Keys are not values, so the recursive call below would never measure them.
            if (it.key().size() > UIR_MAX_TEXT)
                return over(error, where, static_cast<double>(it.key().size()), "characters in a key", UIR_MAX_TEXT);
            if (!checkValue(it.value(), depth + 1, where, error)) return false;
        }
    }
    return true;
}

// A number of the description within [lo, hi] (absent: nothing to check).
bool checkNumber(const QJsonObject& o, const char* key, double lo, double hi, const QString& where, const char* what,
                 QString& error) {
    const QJsonValue v = o.value(key);
    // A key that holds something other than a number passes too, not only an absent one.
    if (!v.isDouble()) return true;
    const double x = v.toDouble();
    if (x >= lo && x <= hi) return true;
    // Names the bound that was crossed: a top of -5000 reports -4096, a top of 5000 reports 4096.
    return over(error, where, x, what, x < lo ? lo : hi);
}

struct Count {
    int controls = 0;
};

// The prefix grows with each tab level, so a message traces the path: the first control on page 1
// of control 2 reads "control #2: page 1 control #0: ". Indexes start at 0 and restart on each
// page.
bool checkControls(const QJsonArray& controls, int tabDepth, Count& count, const QString& prefix, QString& error) {
    for (int i = 0; i < controls.size(); ++i) {
        const QJsonObject c = controls.at(i).toObject();
        const QString where = prefix + QString("control #%1: ").arg(i);
        if (++count.controls > UIR_MAX_CONTROLS)
            return over(error, where, count.controls, "controls on one panel", UIR_MAX_CONTROLS);
        const double px = UIR_MAX_PIXELS;
        if (!checkNumber(c, "top", -px, px, where, "px top", error) ||
            !checkNumber(c, "left", -px, px, where, "px left", error) ||
            !checkNumber(c, "width", 0, px, where, "px width", error) ||
            !checkNumber(c, "height", 0, px, where, "px height", error) ||
            !checkNumber(c, "column_width", 0, px, where, "px column width", error) ||
            !checkNumber(c, "precision", 0, UIR_MAX_PRECISION, where, "decimals", error) ||
            !checkNumber(c, "size", 1, UIR_MAX_POINTS, where, "points of text size", error))
            return false;
        const QString kind = c.value("kind").toString();
        if (kind == "table") {
            // No lower bound here: only too many rows or columns are refused.
            if (!checkNumber(c, "rows", -INFINITY, UIR_MAX_TABLE_ROWS, where, "table rows", error) ||
                !checkNumber(c, "columns", -INFINITY, UIR_MAX_TABLE_COLUMNS, where, "table columns", error))
                return false;
            // Each side may be within its own limit and the product still too large: 200 rows by
            // 60 columns make 12000 cells. Raising each side to at least 1 keeps zero or negative
            // counts from hiding a large other side.
            const double cells = std::max(1.0, c.value("rows").toDouble(1)) * std::max(1.0, c.value("columns").toDouble(1));
            if (cells > UIR_MAX_TABLE_CELLS) return over(error, where, cells, "table cells", UIR_MAX_TABLE_CELLS);
        }
        if (kind == "tab") {
            // Depth starts at 0 on the panel, so four tabs one within another pass and a fifth is
            // refused before its pages are visited.
            if (tabDepth >= UIR_MAX_TAB_DEPTH)
                return over(error, where, tabDepth + 1, "tab controls one within another", UIR_MAX_TAB_DEPTH);
            const QJsonArray pages = c.value("pages").toArray();
            for (int p = 0; p < pages.size(); ++p)
                if (!checkControls(pages.at(p).toObject().value("controls").toArray(), tabDepth + 1, count,
                                   where + QString("page %1 ").arg(p), error))
                    return false;
        }
    }
    return true;
}

}  // namespace

bool checkPanelLimits(const QJsonObject& panel, QString& error) {
    const double px = UIR_MAX_PIXELS;
    if (!checkNumber(panel, "width", 0, px, QString(), "px panel width", error) ||
        !checkNumber(panel, "height", 0, px, QString(), "px panel height", error))
        return false;
    Count count;
    // The controls first (their walk is bounded by the tab depth), so that
    // their own limits are named rather than the length of a list.
    return checkControls(panel.value("controls").toArray(), 0, count, QString(), error) &&
           checkValue(panel, 0, QString(), error);
}

}  // namespace uiqt
