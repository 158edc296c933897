// Draws the program's icons and writes them as .ico files (16, 24, 32 and 48
// pixel images, 32-bit with alpha) into the folder given as argument:
//   trffc_a.ico  link indicator, idle: green lamp
//   trffc_b.ico  link indicator, receiving: amber lamp
//   trffc_c.ico  link indicator, sending: amber and green lamps
//   trffc_d.ico  link indicator, error: red lamp
//   close3.ico   a closed relay contact
//   open3.ico    an open relay contact
//   kavro.ico    the application: a meter dial
// and, for the desktop menus of Linux, the application icon as kavro-N.png
// (N x N pixels) and kavro.svg in the desktop folder given second.
// Built and run by scripts/make_icons.sh.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Drawing = std::function<void(QPainter&)>;  // draws on a 48 x 48 canvas

// The scale maps the 48-unit canvas to the wanted size, so a drawing uses the same coordinates
// throughout: at 16 pixels a unit is a third of a pixel. The image is cleared first because a new
// QImage holds undefined pixels.
QImage render(const Drawing& draw, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    draw(p);
    return image;
}

// ICO files are little-endian whatever the host, hence the conversion; only the low 16 bits of v
// are kept.
void put16(QByteArray& out, int v) {
    const auto x = qToLittleEndian(static_cast<quint16>(v));
    out.append(reinterpret_cast<const char*>(&x), 2);
}
void put32(QByteArray& out, quint32 v) {
    const auto x = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&x), 4);
}

// One image as an ICO entry: BITMAPINFOHEADER (height doubled for the mask),
// BGRA rows bottom up, then the 1-bit AND mask (rows padded to 4 bytes).
QByteArray dib(const QImage& image) {
    // The width also serves as the height, so the image must be square. A 16-pixel image takes 40
    // header bytes, 1024 of colour and 64 of mask, 1128 in all.
    const int n = image.width();
    QByteArray out;
    // The header states its own size first, 40 bytes; the fields up to the pixel loop must add up
    // to that.
    put32(out, 40);
    put32(out, static_cast<quint32>(n));
    put32(out, static_cast<quint32>(2 * n));
    put16(out, 1);
    put16(out, 32);
    // Zero compression means plain pixels, for which the image size that follows may also be zero.
    // The remaining four fields are the two resolutions and the two palette counts, unused at 32
    // bits.
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const QRgb c = image.pixel(x, y);
            out.append(static_cast<char>(qBlue(c)));
            out.append(static_cast<char>(qGreen(c)));
            out.append(static_cast<char>(qRed(c)));
            out.append(static_cast<char>(qAlpha(c)));
        }
    // One bit per pixel, rounded up to whole 32-bit words: 16 pixels give 4 bytes, and 48 give 8,
    // of which 6 hold pixels.
    const int stride = ((n + 31) / 32) * 4;
    for (int y = n - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        // The leftmost pixel is the highest bit: x = 10 lands in byte 1 as 0x20. Only fully
        // transparent pixels are masked out; partly transparent edges keep a 0 bit so that their
        // alpha still takes effect.
        for (int x = 0; x < n; ++x)
            if (qAlpha(image.pixel(x, y)) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// The directory at the start of the file holds the size and offset of every image, so all images
// are built in memory before the first byte is laid out.
bool writeIco(const QString& path, const Drawing& draw) {
    const int sizes[] = {16, 24, 32, 48};
    std::vector<QByteArray> images;
    for (int s : sizes) {
        // Straight (not premultiplied) alpha, as the format stores it.
        images.push_back(dib(render(draw, s).convertToFormat(QImage::Format_ARGB32)));
    }
    QByteArray out;
    // Reserved field, zero in the format.
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, static_cast<int>(images.size()));
    // Image data begins after the 6-byte header and one 16-byte entry per image: 70 for four
    // images. With 1128 bytes for the first, the second starts at 1198.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Width and height have one byte each in the entry, which is enough for the sizes listed
        // above.
        out.append(static_cast<char>(sizes[i]));
        out.append(static_cast<char>(sizes[i]));
        out.append('\0');  // no palette
        out.append('\0');
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<quint32>(images[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    // The data must follow in the order of the entries and without gaps, or the offsets written
    // above point to the wrong place.
    for (const QByteArray& image : images) out.append(image);
    QFile file(path);
    // A short write counts as a failure too, not only a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) return false;
    return true;
}

// ---- Traffic light ----
enum Lamp { Red = 1, Amber = 2, Green = 4 };

// lit is a combination of Lamp bits: Amber | Green is 6 and lights two lamps. It is captured by
// value because the drawing runs after this function has returned.
Drawing trafficLight(int lit) {
    return [lit](QPainter& p) {
        QLinearGradient body(0, 0, 48, 0);
        body.setColorAt(0, QColor(0x3A, 0x3F, 0x46));
        body.setColorAt(1, QColor(0x1E, 0x22, 0x27));
        p.setPen(QPen(QColor(0x10, 0x12, 0x15), 1.5));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(11, 1, 26, 46), 7, 7);
        struct {
            Lamp lamp;
            QColor on;
            qreal y;
        } lamps[] = {{Red, QColor(0xF2, 0x3B, 0x2F), 9},
                     {Amber, QColor(0xFF, 0xB3, 0x00), 24},
                     {Green, QColor(0x2E, 0xD1, 0x5B), 39}};
        for (const auto& l : lamps) {
            const bool on = (lit & l.lamp) != 0;
            const QPointF c(24, l.y);
            // The halo goes down before the lamp so that the lamp covers its centre. It fades to
            // nothing at radius 12, while the lamp itself has a radius of 6.2.
            if (on) {
                QRadialGradient glow(c, 12);
                QColor halo = l.on;
                halo.setAlpha(110);
                glow.setColorAt(0, halo);
                glow.setColorAt(1, Qt::transparent);
                p.setPen(Qt::NoPen);
                p.setBrush(glow);
                p.drawEllipse(c, 12, 12);
            }
            // The gradient's centre lies 2 units up and to the left of the lamp's, which puts the
            // highlight off centre. Unlit lamps all share the same two greys.
            QRadialGradient g(c - QPointF(2, 2), 8);
            g.setColorAt(0, on ? l.on.lighter(150) : QColor(0x55, 0x5A, 0x60));
            g.setColorAt(1, on ? l.on : QColor(0x2C, 0x30, 0x35));
            p.setPen(QPen(QColor(0x0C, 0x0E, 0x10), 1));
            p.setBrush(g);
            p.drawEllipse(c, 6.2, 6.2);
        }
    };
}

// ---- Relay contact ----
Drawing contact(bool closed) {
    // The colours and the blade depend on the state; the leads and the two contact points stay the
    // same, so the two icons differ only in what matters.
    return [closed](QPainter& p) {
        const QColor metal(0x3B, 0x42, 0x4A);
        const QColor accent = closed ? QColor(0x1F, 0x9D, 0x4C) : QColor(0xC6, 0x3B, 0x2E);
        p.setPen(Qt::NoPen);
        p.setBrush(closed ? QColor(0xE3, 0xF5, 0xE8) : QColor(0xFB, 0xE7, 0xE4));
        p.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
        QPen wire(metal, 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(wire);
        p.drawLine(QPointF(4, 32), QPointF(14, 32));   // left lead
        p.drawLine(QPointF(34, 32), QPointF(44, 32));  // right lead
        p.setBrush(metal);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(14, 32), 4, 4);  // pivot
        p.drawEllipse(QPointF(34, 32), 4, 4);  // fixed contact
        // Drawn last so that the blade lies over the pivot and, when closed, over the fixed
        // contact.
        QPen blade(accent, 4.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(blade);
        // y grows downwards. The closed blade ends at (34, 31), on the fixed contact; the open one
        // swings up to (31, 12), 20 units above its pivot.
        if (closed) p.drawLine(QPointF(14, 32), QPointF(34, 31));
        else p.drawLine(QPointF(14, 32), QPointF(31, 12));
    };
}

// ---- Application: a meter dial ----
void application(QPainter& p) {
    // kApplicationSvg below repeats these colours and coordinates by hand, so a change to this
    // drawing has to be made there as well.
    QLinearGradient bg(0, 0, 0, 48);
    bg.setColorAt(0, QColor(0x2F, 0x6F, 0xB3));
    bg.setColorAt(1, QColor(0x1C, 0x46, 0x78));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock: start at 30
    // degrees and sweep 120. The rectangle gives centre (24, 26) and radius 16, so the arc starts
    // at x = 24 + 16 cos 30 = 37.856, y = 26 - 16 sin 30 = 18, as in the SVG path.
    p.drawArc(QRectF(8, 10, 32, 32), 30 * 16, 120 * 16);
    p.setPen(QPen(QColor(0xFF, 0xB3, 0x00), 4, Qt::SolidLine, Qt::RoundCap));
    // Continues from 150 to 180 degrees. Being drawn second, its round cap covers the end of the
    // white arc where they meet.
    p.drawArc(QRectF(8, 10, 32, 32), 150 * 16, 30 * 16);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // The needle starts at the centre of the arcs; the hub drawn next hides its lower end.
    p.drawLine(QPointF(24, 26), QPointF(33, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 26), 3.5, 3.5);
    // Alpha 200 of 255 is the 0.784 given as fill-opacity in the SVG.
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(12, 34, 24, 6), 2, 2);
}

// The application icon as SVG: the drawing of application() in SVG terms
// (arcs from 30 to 150 and 150 to 180 degrees around (24, 26), radius 16).
const char* const kApplicationSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">\n"
    "  <defs>\n"
    "    <linearGradient id=\"bg\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"48\" gradientUnits=\"userSpaceOnUse\">\n"
    "      <stop offset=\"0\" stop-color=\"#2F6FB3\"/>\n"
    "      <stop offset=\"1\" stop-color=\"#1C4678\"/>\n"
    "    </linearGradient>\n"
    "  </defs>\n"
    "  <rect x=\"1\" y=\"1\" width=\"46\" height=\"46\" rx=\"9\" ry=\"9\" fill=\"url(#bg)\"/>\n"
    "  <path d=\"M 37.856 18 A 16 16 0 0 0 10.144 18\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"4\" "
    "stroke-linecap=\"round\"/>\n"
    "  <path d=\"M 10.144 18 A 16 16 0 0 0 8 26\" fill=\"none\" stroke=\"#FFB300\" stroke-width=\"4\" "
    "stroke-linecap=\"round\"/>\n"
    "  <line x1=\"24\" y1=\"26\" x2=\"33\" y2=\"15\" stroke=\"#FFFFFF\" stroke-width=\"3\" "
    "stroke-linecap=\"round\"/>\n"
    "  <circle cx=\"24\" cy=\"26\" r=\"3.5\" fill=\"#FFFFFF\"/>\n"
    "  <rect x=\"12\" y=\"34\" width=\"24\" height=\"6\" rx=\"2\" ry=\"2\" fill=\"#FFFFFF\" "
    "fill-opacity=\"0.784\"/>\n"
    "</svg>\n";

// Each PNG is drawn anew at its own size instead of being scaled from another, which keeps the
// lines sharp. The first failure ends the work and leaves the files already written in place.
bool writeDesktopIcons(const QString& dir) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        if (!render(application, size).save(dir + QString("/kavro-%1.png").arg(size), "PNG")) return false;
    }
    QFile svg(dir + "/kavro.svg");
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return svg.write(kApplicationSvg) == static_cast<qint64>(std::strlen(kApplicationSvg));
}

}  // namespace

// Exits with 2 when the folder argument is missing, 1 when a file cannot be written and 0 when all
// are done, so a calling script can tell the cases apart.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER [DESKTOP_FOLDER]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Pairs each file name with its drawing; application is a plain function and fits the same
    // type as the lambdas the other two functions return.
    const struct {
        const char* name;
        Drawing draw;
    } icons[] = {
        {"trffc_a.ico", trafficLight(Green)},        {"trffc_b.ico", trafficLight(Amber)},
        {"trffc_c.ico", trafficLight(Amber | Green)}, {"trffc_d.ico", trafficLight(Red)},
        {"close3.ico", contact(true)},                {"open3.ico", contact(false)},
        {"kavro.ico", application},
    };
    // Stops at the first icon that fails; those before it stay on disk.
    for (const auto& icon : icons) {
        if (!writeIco(dir + "/" + icon.name, icon.draw)) {
            std::fprintf(stderr, "%s: cannot be written\n", icon.name);
            return 1;
        }
    }
    // The desktop icons are optional and come last, so the .ico files are already complete if this
    // step fails.
    if (argc > 2 && !writeDesktopIcons(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "desktop icons: cannot be written\n");
        return 1;
    }
    return 0;
}
