// The status line of a panel window: a lamp and a line of text in a strip
// below the panel's content. The window's layout has a fixed size, so the
// window grows by the strip and the text wraps to the content's width.
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>

#include "platform/ui_qt_internal.h"

namespace {

// Adds a strip with a lamp and a text to the bottom of a top-level panel's window, then updates it
// and reads it back. The strip has to be added first: until then the other two functions return
// -1. The panel record holds the two labels, and the lamp's label also remembers which image file
// was last asked for.
constexpr int kLampSize = 16;

// Gives null for a panel that has an owner, as well as for one without a strip.
uiqt::Panel* windowWithStatusLine(int panel) {
    uiqt::Panel* p = uiqt::findPanel(panel);
    return p != nullptr && p->owner == 0 && p->statusText ? p : nullptr;
}

}  // namespace

using namespace uiqt;

int UI_AddStatusLine(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr || p->owner != 0 || !p->window || !p->content) return -1;
    // Adding the line a second time succeeds and keeps the existing one.
    if (p->statusText) return 0;
    auto* layout = qobject_cast<QBoxLayout*>(p->window->layout());
    if (layout == nullptr) return -1;

    auto* strip = new QFrame(p->window);
    strip->setObjectName("status_line");
    strip->setFrameShape(QFrame::StyledPanel);
    strip->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    auto* lamp = new QLabel(strip);
    lamp->setObjectName("status_lamp");
    lamp->setFixedSize(kLampSize, kLampSize);
    auto* text = new QLabel(strip);
    text->setObjectName("status_text");
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The 18 is the two side margins and the spacing, 6 each: content 400 wide leaves 400 - 16 -
    // 18 = 366 for the text. Narrow content still gets 60.
    text->setFixedWidth(std::max(60, p->content->width() - kLampSize - 18));
    row->addWidget(lamp, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    layout->addWidget(strip);
    p->statusLamp = lamp;
    p->statusText = text;
    return 0;
}

int UI_SetStatusLine(int panel, const char* lampFile, const char* text) {
    Panel* p = windowWithStatusLine(panel);
    if (p == nullptr) return -1;
    const QString shown = fromCp1252(text);
    if (p->statusText->text() != shown) p->statusText->setText(shown);
    const QString file = fromCp1252(lampFile);
    if (p->statusLamp->property("lamp").toString() != file) {
        // Recorded before loading, so a file that gives no image is not tried again on each update
        // with the same name.
        p->statusLamp->setProperty("lamp", file);
        if (file.isEmpty())
            p->statusLamp->clear();
        else if (const QIcon* image = sharedIcon(file))
            p->statusLamp->setPixmap(image->pixmap(kLampSize, kLampSize));
        else
            p->statusLamp->setPixmap(QPixmap());
    }
    return 0;
}

int UI_GetStatusLine(int panel, char* text, std::size_t size) {
    Panel* p = windowWithStatusLine(panel);
    if (p == nullptr) return -1;
    copyOut(toCp1252(p->statusText->text()), text, size);
    return 0;
}
