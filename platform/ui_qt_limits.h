// Limits of the panel resource file: a damaged or hostile "KAVRO.uir" fails
// to load with an error that names the limit, instead of taking the memory,
// the stack or the screen that what it asks for would take. Each limit lies
// far above what the program's own panels use.
#pragma once

#include <QJsonObject>
#include <QString>

namespace uiqt {

constexpr qint64 UIR_MAX_FILE_BYTES = 4 * 1024 * 1024;  // the whole file
constexpr int UIR_MAX_CONTROLS = 1000;       // controls of one panel, its tab pages' included
constexpr int UIR_MAX_TABLE_ROWS = 1000;
constexpr int UIR_MAX_TABLE_COLUMNS = 1000;
constexpr int UIR_MAX_TABLE_CELLS = 10000;   // rows x columns of one table
constexpr int UIR_MAX_TEXT = 1024;           // characters of any text (label, title, value, name)
constexpr int UIR_MAX_LIST = 1000;           // entries of any list or object (items, pages, labels)
constexpr int UIR_MAX_TAB_DEPTH = 4;         // tab controls within tab pages
constexpr int UIR_MAX_NESTING = 24;          // levels of lists and objects in a panel
constexpr int UIR_MAX_PIXELS = 4096;         // panel size; control position and size, either sign
constexpr int UIR_MAX_PRECISION = 15;        // decimals shown
constexpr double UIR_MAX_POINTS = 200.0;     // text size

// Checks one panel's description. True, or false with `error` naming what
// went beyond which limit, e.g. "control #4: 20000 table rows, beyond the
// limit of 1000".
bool checkPanelLimits(const QJsonObject& panel, QString& error);

}  // namespace uiqt
