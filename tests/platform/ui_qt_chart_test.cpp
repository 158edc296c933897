// The chart control: what it is given is what it draws (reduced, never
// invented), a NaN breaks the line, a day of one-second points per series is
// drawn from at most a few points per pixel column with its extremes kept,
// the values under the pointer are shown, zoom and pan move the time span,
// and the PNG export holds the drawn chart.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPolygonF>
#include <QTest>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "tests/support/full_disk.h"
#include "tests/support/gui_env.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double T0 = 1.7e9;  // a time in 2023, seconds

// The panel stays 0 until a test creates one, which is how TearDown knows whether there is
// anything to discard.
struct Grafico {
    int panel = 0;
    int control = 0;
    QChartView* view = nullptr;
};

// Builds a chart 800 wide and 400 high with a margin of 10 in its panel, and displays it so that
// it has a real layout to draw in and to receive the mouse.
Grafico NuevoGrafico() {
    Grafico g;
    g.panel = NewPanel(0, "Chart", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 420, 820);
    g.control = NewCtrl(g.panel, CTRL_CHART, "", 10, 10);
    SetCtrlAttribute(g.panel, g.control, ATTR_WIDTH, 800);
    SetCtrlAttribute(g.panel, g.control, ATTR_HEIGHT, 400);
    DisplayPanel(g.panel);
    // The cast gives null if the control is not a chart view, which the first test checks before
    // it uses the pointer.
    g.view = qobject_cast<QChartView*>(static_cast<QWidget*>(UI_WidgetOf(g.panel, g.control)));
    return g;
}

// The lines drawn for the series whose legend entry is `nombre`: its pieces
// between gaps (each a list of points), and its isolated points.
struct Dibujo {
    std::vector<QList<QPointF>> tramos;
    QPolygonF sueltos;
};
// Reads the drawing from properties the control sets on its view, named by the number of the
// series, such as series_0_runs. Qt answers an unknown property with an empty value, so a wrong
// number looks like a series with nothing drawn.
Dibujo Dibujado(const Grafico& g, int serie) {
    kavro_test::Pump(20);  // the chart is brought up to date from the event loop
    Dibujo d;
    // What the control drew, as it records it on the view.
    for (const QPolygonF& tramo : g.view->property(QString("series_%1_runs").arg(serie).toUtf8().constData()).value<QList<QPolygonF>>())
        d.tramos.push_back(tramo);
    d.sueltos = g.view->property(QString("series_%1_dots").arg(serie).toUtf8().constData()).value<QPolygonF>();
    return d;
}

// Each test puts its chart in g, and TearDown discards it even when an ASSERT has ended the test
// early.
class GraficoTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (g.panel > 0) DiscardPanel(g.panel);
    }
    Grafico g;
};

TEST_F(GraficoTest, DrawsThePointsGivenWithAGapWhereAValueIsNaN) {
    g = NuevoGrafico();
    ASSERT_NE(g.view, nullptr);
    // The result is the index of the new series, counted from 0, and the later calls take that
    // index.
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Voltage", "V"), 0);
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Current 1", "A"), 1);
    const double t[] = {T0, T0 + 1, T0 + 2, T0 + 3, T0 + 4, T0 + 5, T0 + 6};
    // The NaNs at positions 2 and 5 leave the pieces 0-1, 3-4 and 6. The last has a single point,
    // which no line can show, so it has to become a dot.
    const double v[] = {230.5, 231.0, kNaN, 229.5, 230.0, kNaN, 232.0};
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t, v, 7), 0);
    const double a[] = {4.25, 4.5};
    // The times are shared with the first series, but only the first two are read, as the count is
    // 2.
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 1, t, a, 2), 0);

    const Dibujo d = Dibujado(g, 0);
    ASSERT_EQ(d.tramos.size(), 2u) << "the line breaks at each gap";
    // Times go in as seconds and are drawn as milliseconds, hence the factor of 1000 in each
    // expected point.
    EXPECT_EQ(d.tramos[0], (QList<QPointF>{{T0 * 1000, 230.5}, {(T0 + 1) * 1000, 231.0}}));
    EXPECT_EQ(d.tramos[1], (QList<QPointF>{{(T0 + 3) * 1000, 229.5}, {(T0 + 4) * 1000, 230.0}}));
    EXPECT_EQ(d.sueltos, (QPolygonF{QPointF((T0 + 6) * 1000, 232.0)})) << "a value between gaps is a dot";
    EXPECT_EQ(Dibujado(g, 1).tramos.size(), 1u);

    // One legend entry per series, named with its unit (the names drawn below the plot).
    EXPECT_EQ(g.view->property("legend_names").toStringList(), (QStringList{"Voltage (V)", "Current 1 (A)"}));

    // Points older than a time are let go; the rest stays as it was drawn.
    ASSERT_EQ(UI_ChartDropBefore(g.panel, g.control, T0 + 3), 0);
    const Dibujo resto = Dibujado(g, 0);
    ASSERT_EQ(resto.tramos.size(), 1u);
    // The point at the limit itself stays: only times before T0 + 3 are let go.
    EXPECT_EQ(resto.tramos[0].front(), QPointF((T0 + 3) * 1000, 229.5));
    // The call names no series and works on all of them. This one had points at T0 and T0 + 1
    // only, so nothing is left of it.
    EXPECT_TRUE(Dibujado(g, 1).tramos.empty());
}

TEST_F(GraficoTest, ADayOfSecondsIsDrawnFromAFewPointsPerColumnKeepingItsExtremes) {
    g = NuevoGrafico();
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Power 1", "kW"), 0);
    std::vector<double> t(86400), v(86400);
    // The sine stays between -1 and 1, so the peak and the dip set below are the only values that
    // can give the extremes 9 and -7.
    for (int i = 0; i < 86400; ++i) t[static_cast<std::size_t>(i)] = T0 + i, v[static_cast<std::size_t>(i)] = std::sin(i / 3000.0);
    v[40000] = 9.0;   // a one-second peak
    v[60000] = -7.0;  // and a dip
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t.data(), v.data(), 86400), 0);
    const Dibujo d = Dibujado(g, 0);
    ASSERT_EQ(d.tramos.size(), 1u);
    const QList<QPointF>& p = d.tramos[0];
    // Allows a lowest and a highest point for each of the 800 pixels of the view's width, and 4
    // more: 1604 at most, out of 86400 given.
    EXPECT_LE(p.size(), 2 * 800 + 4);
    // Both start far outside the data, so the first point replaces them.
    double lo = 1e9, hi = -1e9;
    for (const QPointF& q : p) lo = std::min(lo, q.y()), hi = std::max(hi, q.y());
    EXPECT_EQ(hi, 9.0);
    EXPECT_EQ(lo, -7.0);
    // Keeping the extremes must not disturb their order: if a column's low came later than its
    // high but was drawn first, the line would run backwards.
    for (int i = 1; i < p.size(); ++i) ASSERT_LT(p[i - 1].x(), p[i].x()) << "in time order";

    // Zoomed in on ten seconds around the peak, every point is drawn as given.
    ASSERT_EQ(UI_ChartSetTimeRange(g.panel, g.control, T0 + 39995, T0 + 40005), 0);
    const Dibujo cerca = Dibujado(g, 0);
    ASSERT_EQ(cerca.tramos.size(), 1u);
    // From 39995 to 40005 there are 11 points with both ends counted. The neighbour on either side
    // lets the line run on to the edges of the plot instead of stopping at the first point inside.
    EXPECT_EQ(cerca.tramos[0].size(), 13) << "the 11 points of the span and one on either side";
    EXPECT_TRUE(cerca.tramos[0].contains(QPointF((T0 + 40000) * 1000, 9.0)));
}

TEST_F(GraficoTest, WheelZoomsDragPansDoubleClickShowsEverythingAndThePointerShowsValues) {
    g = NuevoGrafico();
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Voltage", "V"), 0);
    std::vector<double> t, v;
    // The value at second i is 200 + i, so second 20 reads 220; second 50 is the gap that the
    // pointer visits at the end.
    for (int i = 0; i <= 100; ++i) t.push_back(T0 + i), v.push_back(i == 50 ? kNaN : 200.0 + i);
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t.data(), v.data(), static_cast<int>(t.size())), 0);
    kavro_test::Pump(30);
    double desde = 0, hasta = 0;
    ASSERT_EQ(UI_ChartGetTimeRange(g.panel, g.control, &desde, &hasta), 0);
    EXPECT_DOUBLE_EQ(desde, T0);
    EXPECT_DOUBLE_EQ(hasta, T0 + 100);

    const QRectF area = g.view->chart()->plotArea();
    QWidget* vista = g.view->viewport();
    const QPoint centro = area.center().toPoint();
    // An angle of 120 is one step of an ordinary wheel, and its positive sign turns it away from
    // the user. The event goes to the viewport, which handles the mouse for a graphics view.
    QWheelEvent rueda(centro, g.view->mapToGlobal(centro), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(vista, &rueda);
    ASSERT_EQ(UI_ChartGetTimeRange(g.panel, g.control, &desde, &hasta), 0);
    // The full span is 100 seconds, so one step leaves 80. The tolerance is there because the
    // pointer's position is rounded to a whole pixel.
    EXPECT_NEAR(hasta - desde, 80.0, 0.5) << "one wheel step shows 80 % of the span";

    // The start of the zoomed span, kept because the drag is judged only by its direction.
    const double antes = desde;
    QTest::mousePress(vista, Qt::LeftButton, Qt::NoModifier, centro);
    QTest::mouseMove(vista, centro + QPoint(100, 0));
    QTest::mouseRelease(vista, Qt::LeftButton, Qt::NoModifier, centro + QPoint(100, 0));
    ASSERT_EQ(UI_ChartGetTimeRange(g.panel, g.control, &desde, &hasta), 0);
    EXPECT_LT(desde, antes) << "dragging right shows earlier times";

    // Besides testing the double click, this brings back the full span of 100 seconds that the
    // pointer positions below rely on.
    QTest::mouseDClick(vista, Qt::LeftButton, Qt::NoModifier, centro);
    ASSERT_EQ(UI_ChartGetTimeRange(g.panel, g.control, &desde, &hasta), 0);
    EXPECT_DOUBLE_EQ(desde, T0);
    EXPECT_DOUBLE_EQ(hasta, T0 + 100);

    // The pointer over time T0+20 shows that read's value; over the gap, a dash.
    auto* rotulo = g.view->findChild<QLabel*>("chart_cursor");
    ASSERT_NE(rotulo, nullptr);
    // Turns seconds after T0 into a pixel column of the plot: 20 seconds lie a fifth of the way
    // across. It holds only while the span shown is the full 100 seconds.
    auto xDe = [&](double segundos) { return static_cast<int>(std::lround(area.left() + area.width() * segundos / 100.0)); };
    QTest::mouseMove(vista, QPoint(xDe(20), static_cast<int>(area.center().y())));
    EXPECT_TRUE(rotulo->isVisible());
    EXPECT_TRUE(rotulo->text().contains("Voltage: 220 V")) << rotulo->text().toStdString();
    QTest::mouseMove(vista, QPoint(xDe(50), static_cast<int>(area.center().y())));
    EXPECT_TRUE(rotulo->text().contains(QString("Voltage: ") + QChar(0x2014))) << rotulo->text().toStdString();
}

TEST_F(GraficoTest, ExportsWhatIsDrawnAsAPng) {
    g = NuevoGrafico();
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Voltage", "V"), 0);
    const double t[] = {T0, T0 + 10, T0 + 20};
    const double v[] = {1.0, 5.0, 2.0};
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t, v, 3), 0);
    const std::string archivo = kavro_test::GuiEnvironment::WorkDir() + "/chart.png";
    ASSERT_EQ(UI_ChartExportPng(g.panel, g.control, archivo.c_str()), 0);
    const QImage imagen(QString::fromStdString(archivo));
    ASSERT_FALSE(imagen.isNull());
    // The view's size is in logical pixels and the picture's in device pixels, so on a screen
    // scaled by 2 the picture is twice as wide and high.
    EXPECT_EQ(imagen.size(), g.view->size() * g.view->devicePixelRatio());
    // The line's colour is on the image.
    const QColor linea = qobject_cast<QLineSeries*>(g.view->chart()->series().at(0))->pen().color();
    // Only pixels of exactly the line's colour count. Those on its edges may be blended with the
    // background, so the number asked for is kept low.
    int pixeles = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            if (imagen.pixelColor(x, y).rgb() == linea.rgb()) ++pixeles;
    EXPECT_GT(pixeles, 50);
    EXPECT_LT(UI_ChartExportPng(g.panel, g.control, "/nonexistent-folder/chart.png"), 0);

    // On a full disk the earlier picture stays whole.
    std::ifstream in(archivo, std::ios::binary);
    // The whole picture is kept as bytes, to be compared after the export that fails.
    const std::string antes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        DiscoLleno disco(256);
        // Makes sure the disk really counts as full; otherwise the failure expected next would
        // prove nothing about it.
        ASSERT_TRUE(disco.Lleno());
        EXPECT_LT(UI_ChartExportPng(g.panel, g.control, archivo.c_str()), 0);
    }
    std::ifstream otra(archivo, std::ios::binary);
    // Read again after the block has ended and the disk is no longer full. Equal bytes mean that
    // the failed export neither shortened nor partly overwrote the picture already there.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(otra)), std::istreambuf_iterator<char>()), antes);
}

TEST_F(GraficoTest, ThirtyFourSeriesKeepEveryNameInTheLegend) {
    g = NuevoGrafico();
    QStringList nombres;
    for (int k = 1; k <= 34; ++k) {
        // The first series is "Voltage" and the others run from "Current 1" to "Current 33", so
        // each name is different and a missing or shortened one shows in the list.
        const std::string nombre = k == 1 ? "Voltage" : "Current " + std::to_string(k - 1);
        ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, nombre.c_str(), k == 1 ? "V" : "A"), k - 1);
        nombres << QString::fromStdString(nombre) + (k == 1 ? " (V)" : " (A)");
        const double t[] = {T0, T0 + 60};
        const double v[] = {1.0 * k, 2.0 * k};
        ASSERT_EQ(UI_ChartAppend(g.panel, g.control, k - 1, t, v, 2), 0);
    }
    kavro_test::Pump(50);
    EXPECT_EQ(g.view->property("legend_names").toStringList(), nombres) << "every name, whole";
    const QRect leyenda = g.view->property("legend_area").toRect();
    EXPECT_TRUE(g.view->rect().contains(leyenda)) << "within the view";
    // The plot's edge may lie between two pixels; dropping the fraction lets the legend begin on
    // the pixel where the plot ends.
    EXPECT_GE(leyenda.top(), static_cast<int>(g.view->chart()->plotArea().bottom())) << "below the plot";
    EXPECT_GT(g.view->chart()->plotArea().height(), 100) << "the plot keeps most of the view";
}

TEST_F(GraficoTest, ThePointerLabelReadsInADarkPaletteAndGoesWhenTheViewMoves) {
    g = NuevoGrafico();
    QPalette oscura = g.view->palette();
    // The window colours differ from the base and text colours, so a label painted with the wrong
    // pair would fail the pixel check further down.
    oscura.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    oscura.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    oscura.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    oscura.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    g.view->setPalette(oscura);
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Voltage", "V"), 0);
    std::vector<double> t, v;
    for (int i = 0; i <= 100; ++i) t.push_back(T0 + i), v.push_back(200.0 + i);
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t.data(), v.data(), static_cast<int>(t.size())), 0);
    kavro_test::Pump(30);
    const QRectF area = g.view->chart()->plotArea();
    QWidget* vista = g.view->viewport();
    QTest::mouseMove(vista, area.center().toPoint());
    auto* rotulo = g.view->findChild<QLabel*>("chart_cursor");
    ASSERT_NE(rotulo, nullptr);
    ASSERT_TRUE(rotulo->isVisible());
    // Its background is the palette's base, its text the palette's text colour.
    const QImage imagen = rotulo->grab().toImage();
    // Sampled three pixels from the right edge at half height, to read the background and not a
    // letter or the border.
    EXPECT_EQ(imagen.pixelColor(imagen.width() - 3, imagen.height() / 2).rgb(), oscura.color(QPalette::Base).rgb());
    // Lightness runs from 0 to 255. The background is at 30 and the text at 240, so 180 separates
    // letters from background and still allows for softened edges.
    int claros = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x) claros += imagen.pixelColor(x, y).lightness() > 180;
    EXPECT_GT(claros, 30) << "light text on the dark background";

    // Zoomed, the values it showed are no longer those under the pointer.
    UI_ChartSetTimeRange(g.panel, g.control, T0 + 10, T0 + 30);
    // The new range reaches the drawing from the event loop, and so does the hiding of the label.
    kavro_test::Pump(30);
    EXPECT_FALSE(rotulo->isVisible());
    // Moved five pixels aside, because a pointer sent to the place where it already is might not
    // count as a move.
    QTest::mouseMove(vista, area.center().toPoint() + QPoint(5, 0));
    EXPECT_TRUE(rotulo->isVisible()) << "and comes back when the pointer moves";
    // The negative angle is a step the other way, so the label has to go when the span is changed
    // with the wheel as well as by a call.
    QWheelEvent rueda(area.center(), g.view->mapToGlobal(area.center()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vista, &rueda);
    kavro_test::Pump(30);
    EXPECT_FALSE(rotulo->isVisible());
}

TEST_F(GraficoTest, ThePngCarriesItsCaptionAboveTheChart) {
    g = NuevoGrafico();
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Voltage", "V"), 0);
    const double t[] = {T0, T0 + 10, T0 + 20};
    const double v[] = {1.0, 5.0, 2.0};
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t, v, 3), 0);
    // The line break divides the caption into the two lines that the exported_caption property
    // must list separately.
    ASSERT_EQ(UI_ChartSetCaption(g.panel, g.control, "Meter: Board A\n2023-11-14 22:13:20 - 22:13:40 (UTC+00:00)"), 0);
    const std::string archivo = kavro_test::GuiEnvironment::WorkDir() + "/captioned.png";
    ASSERT_EQ(UI_ChartExportPng(g.panel, g.control, archivo.c_str()), 0);
    const QImage imagen(QString::fromStdString(archivo));
    ASSERT_FALSE(imagen.isNull());
    const QSize vista = g.view->size() * g.view->devicePixelRatio();
    EXPECT_EQ(imagen.width(), vista.width());
    // The chart keeps its size in the picture, and the caption adds a band on top. Whatever the
    // picture has beyond the view's height, in device pixels, is therefore the caption's.
    const int banda = imagen.height() - vista.height();
    ASSERT_GT(banda, 20) << "two lines above the chart";
    EXPECT_EQ(g.view->property("exported_caption").toStringList(),
              (QStringList{"Meter: Board A", "2023-11-14 22:13:20 - 22:13:40 (UTC+00:00)"}));
    // Only rows above the chart are searched, so dark pixels of its axes or legend cannot pass for
    // the caption.
    int tinta = 0;  // the text drawn in the band
    for (int y = 0; y < banda; ++y)
        for (int x = 0; x < imagen.width(); ++x) tinta += imagen.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(tinta, 100);
}

}  // namespace

// A chart little higher than a few lines of text (the Commissioning window's)
// still labels its value axes with numbers: the ticks follow the height
// instead of being elided to "...".
TEST_F(GraficoTest, ASmallChartLabelsItsValueAxesWithNumbers) {
    // NuevoGrafico would make the chart 400 high, so this test builds its own at 150. It still
    // stores the panel in g, so that TearDown discards it.
    g.panel = NewPanel(0, "Chart", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 170, 640);
    g.control = NewCtrl(g.panel, CTRL_CHART, "", 10, 10);
    SetCtrlAttribute(g.panel, g.control, ATTR_WIDTH, 620);
    SetCtrlAttribute(g.panel, g.control, ATTR_HEIGHT, 150);
    DisplayPanel(g.panel);
    g.view = qobject_cast<QChartView*>(static_cast<QWidget*>(UI_WidgetOf(g.panel, g.control)));
    ASSERT_NE(g.view, nullptr);
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Current (A)", "A"), 0);
    ASSERT_EQ(UI_ChartAddSeries(g.panel, g.control, "Power (kW)", "kW"), 1);
    std::vector<double> t, a, p;
    // Both curves stay within narrow limits, 35.8 to 36.6 and -8.45 to -8.35. Their ticks need
    // decimals to differ, which makes the labels long for so small a chart.
    for (int i = 0; i < 29; ++i) {
        t.push_back(T0 + i);
        a.push_back(36.2 + 0.4 * std::sin(i / 5.0));
        p.push_back(-8.40 + 0.05 * std::cos(i / 4.0));
    }
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 0, t.data(), a.data(), 29), 0);
    ASSERT_EQ(UI_ChartAppend(g.panel, g.control, 1, t.data(), p.data(), 29), 0);
    kavro_test::Pump(200);
    int numeros = 0;
    std::vector<std::string> cortados;
    for (QGraphicsItem* item : g.view->scene()->items()) {
        auto* texto = dynamic_cast<QGraphicsTextItem*>(item);
        // The scene holds other kinds of items too, and labels that are hidden; neither tells what
        // the operator can read.
        if (texto == nullptr || !texto->isVisible()) continue;
        const QString s = texto->toPlainText();
        if (s.contains("...") || s.contains(QChar(0x2026))) cortados.push_back(s.toStdString());
        bool esNumero = false;
        // The whole text must be a number to count, so an axis title such as "Current (A)" or a
        // time with colons is left out.
        s.toDouble(&esNumero);
        if (esNumero) ++numeros;
    }
    // The message is built only when the check fails, that is, when the list has an entry, so
    // front() is never called on an empty list.
    EXPECT_TRUE(cortados.empty()) << cortados.size() << " labels cut, e.g. " << cortados.front();
    EXPECT_GE(numeros, 4) << "two value axes with at least two numbered ticks each";
}
