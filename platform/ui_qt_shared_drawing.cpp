// What the windows draw again each time a screen opens, made once and
// shared: palettes and images. Qt caches drawings under the identity of the
// palette or icon they came from, and a new one per widget would leave new
// entries in that cache every time a screen opens and closes.
#include <QHash>
#include <QIcon>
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

QPixmap pictureImage(const QString& path, QSize size) {
    static QHash<QString, QPixmap> images;
    const QString key = QString("%1|%2x%3").arg(path).arg(size.width()).arg(size.height());
    auto it = images.find(key);
    if (it == images.end()) it = images.insert(key, QIcon(path).pixmap(size));
    return it.value();
}

}  // namespace uiqt
