// What the windows draw again and again, made once and shared: palettes and
// images (pictures, status lamps and the tray's icons). Qt caches drawings
// under the identity of the palette or icon they came from, and a new one per
// widget would leave new entries in that cache every time a screen opens.
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPaintEvent>
#include <QStyleOptionSpinBox>
#include <QStylePainter>

#include <vector>

#include "platform/ui_qt_internal.h"

namespace uiqt {

QPalette sharedPalette(const QPalette& palette) {
    // A handful at most: the desktop's, an indicator's and a stale
    // indicator's, and those again after the desktop changes its colours.
    static std::vector<QPalette> known;
    for (const QPalette& p : known)
        if (p == palette) return p;
    if (known.size() >= 32) known.erase(known.begin());
    known.push_back(palette);
    return palette;
}

void NumberField::paintEvent(QPaintEvent*) {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = sharedPalette(option.palette);
    option.palette.setCurrentColorGroup(group);  // the field's own: enabled, active or not
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_SpinBox, option);
}

const QIcon* sharedIcon(const QString& file) {
    static QHash<QString, QIcon> loaded;
    auto it = loaded.find(file);
    if (it == loaded.end()) {
        const QString path = locateFile(file);
        if (path.isEmpty() || !QImageReader(path).canRead()) return nullptr;
        const QIcon icon(path);
        if (icon.isNull()) return nullptr;
        it = loaded.insert(file, icon);
    }
    return &it.value();
}

}  // namespace uiqt
