// The "chart" control: series of values over time on Qt Charts, which gives
// the axes, the legend and the layout. The control keeps every point it was
// given; what it draws is reduced to the visible time span and, per pixel
// column, to the column's minimum and maximum, so a day of one-second reads
// of 33 circuits draws as fast as a minute of them. A NaN value breaks the
// line: gaps stay gaps at any zoom. The lines themselves are painted by one
// item over the plot area, since a Qt Charts series cannot break its line
// and a series per piece would be thousands of series on a flaky link.
//
// What is drawn is also kept on the view as properties, for tests:
// "series_N_runs" (a list of QPolygonF, x in ms since 1970, y the value),
// "series_N_dots" (a QPolygonF: values with a gap on both sides),
// "series_N_colour" (its line's QColor), "series_N_visible" (bool),
// "value_zoom" (1: the values fit), "marks" (QList<qint64>, ms since 1970,
// with "mark_labels", a QStringList) and "rebuilds" (how many times the
// drawing was worked out).
#include <QBuffer>
#include <QChart>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QTimer>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "platform/ui_chart_view.h"
#include "platform/ui_qt_internal.h"
#include "platform/whole_file.h"

namespace uiqt {
namespace {

// Distinct colours for many series: hues a golden angle apart.
QColor colourOf(int index) {
    const int hue = static_cast<int>(std::lround(std::fmod(index * 137.508, 360.0)));
    const int value = index % 2 == 0 ? 200 : 150;
    return QColor::fromHsv(hue, 220, value);
}

class ChartView : public QChartView {
public:
    explicit ChartView(QWidget* parent) : QChartView(new QChart, parent) {
        setRenderHint(QPainter::Antialiasing, false);
        setMouseTracking(true);
        QChart* c = chart();
        // Qt's legend shortens or drops names that do not fit in one row; the
        // names are drawn by Leyenda below the plot instead, in as many rows as
        // they need.
        c->legend()->setVisible(false);
        c->setAnimationOptions(QChart::NoAnimation);
        c->layout()->setContentsMargins(0, 0, 0, 0);
        c->setBackgroundRoundness(0);
        time_ = new QDateTimeAxis;
        c->addAxis(time_, Qt::AlignBottom);
        cursor_ = new QLabel(this);
        cursor_->setObjectName("chart_cursor");
        cursor_->setTextFormat(Qt::PlainText);
        cursor_->setFrameShape(QFrame::Box);
        cursor_->setMargin(3);
        cursor_->setAutoFillBackground(true);
        colourCursor();
        cursor_->hide();
        refresh_.setSingleShot(true);
        refresh_.setInterval(0);
        QObject::connect(&refresh_, &QTimer::timeout, this, [this] { rebuild(); });
        // The operator's changes reach the callback once they settle (a drag
        // moves the span many times a second).
        notify_.setSingleShot(true);
        notify_.setInterval(60);
        QObject::connect(&notify_, &QTimer::timeout, this, [this] {
            ensureBuilt();
            if (panel_ > 0) deliverCtrl(panel_, control_, EVENT_COMMIT);
        });
        // The points are reduced to the plot's width: a new width needs a new
        // drawing, any other change of the plot area only moves it. (Setting
        // the axes changes their labels and so the layout: answering every
        // change with a new drawing would go on for ever.)
        QObject::connect(c, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
            if (columnsFor(area) != builtColumns_)
                changed();
            else if (lines_ != nullptr)
                lines_->moved();
        });
        lines_ = new Lineas(this, c);
        legend_ = new Leyenda(this, c);
        rebuild();
    }

    void clear() {
        for (Serie& s : series_) {
            chart()->removeSeries(s.legend);
            delete s.legend;
        }
        series_.clear();
        for (auto& a : axes_) chart()->removeAxis(a.axis), delete a.axis;
        axes_.clear();
        marks_.clear();
        publishMarks();
        follow_ = true;
        cursor_->hide();
        layoutLegend();
        changed();
    }

    int addSeries(const QString& name, const QString& unit) {
        Serie s;
        s.name = name;
        s.unit = unit;
        s.colour = colourOf(static_cast<int>(series_.size()));
        s.axis = axisFor(unit);
        // An empty series of the chart stands for it in the legend.
        s.legend = new QLineSeries;
        s.legend->setPen(QPen(s.colour, 1.5));
        s.legend->setName(unit.isEmpty() ? name : QString("%1 (%2)").arg(name, unit));
        const int k = static_cast<int>(series_.size());
        setProperty(QString("series_%1_colour").arg(k).toUtf8().constData(), s.colour);
        setProperty(QString("series_%1_visible").arg(k).toUtf8().constData(), true);
        chart()->addSeries(s.legend);
        s.legend->attachAxis(time_);
        s.legend->attachAxis(s.axis);
        series_.push_back(s);
        layoutLegend();
        changed();
        return static_cast<int>(series_.size()) - 1;
    }

    bool append(int index, const double* times, const double* values, int count) {
        if (index < 0 || index >= static_cast<int>(series_.size()) || count < 0) return false;
        Serie& s = series_[static_cast<std::size_t>(index)];
        for (int i = 0; i < count; ++i) {
            // Points are kept in time order; one out of order is placed where it belongs.
            const double t = times[i];
            if (s.t.empty() || t >= s.t.back()) {
                s.t.push_back(t);
                s.v.push_back(values[i]);
            } else {
                const auto at = std::upper_bound(s.t.begin(), s.t.end(), t) - s.t.begin();
                s.t.insert(s.t.begin() + at, t);
                s.v.insert(s.v.begin() + at, values[i]);
            }
        }
        changed();
        return true;
    }

    void dropBefore(double time) {
        for (Serie& s : series_) {
            const auto n = std::lower_bound(s.t.begin(), s.t.end(), time) - s.t.begin();
            s.t.erase(s.t.begin(), s.t.begin() + n);
            s.v.erase(s.v.begin(), s.v.begin() + n);
        }
        changed();
    }

    void setRange(double from, double to) {
        follow_ = !(from < to);
        if (!follow_) from_ = from, to_ = to;
        changed();
    }

    void range(double* from, double* to) {
        ensureBuilt();
        *from = shownFrom_;
        *to = shownTo_;
    }

    void setCaption(const QString& caption) { caption_ = caption; }

    // The handles the operator's changes are committed to; every function of
    // the interface reaching the chart names them.
    void bind(int panel, int control) { panel_ = panel, control_ = control; }

    bool setVisibleSeries(int index, bool visible) {
        if (index < 0 || index >= static_cast<int>(series_.size())) return false;
        Serie& s = series_[static_cast<std::size_t>(index)];
        if (s.hidden == !visible) return true;
        s.hidden = !visible;
        setProperty(QString("series_%1_visible").arg(index).toUtf8().constData(), visible);
        if (legend_ != nullptr) legend_->update();
        changed();
        return true;
    }

    int visibleSeries(int index) const {
        if (index < 0 || index >= static_cast<int>(series_.size())) return -1;
        return series_[static_cast<std::size_t>(index)].hidden ? 0 : 1;
    }

    void zoomValues(double factor) {
        valueZoom_ = factor > 0 ? std::clamp(valueZoom_ * factor, 1e-6, 1e6) : 1.0;
        setProperty("value_zoom", valueZoom_);
        changed();
    }

    void setMarks(std::vector<std::pair<double, QString>> marks) {
        marks_ = std::move(marks);
        publishMarks();
        lines_->moved();
    }

    bool exportPng(const QString& file) {
        ensureBuilt();
        const bool cursorShown = cursor_->isVisible();
        cursor_->hide();
        const QPixmap chartImage = grab();
        if (cursorShown) cursor_->show();
        if (chartImage.isNull()) return false;
        const QImage image = captioned(chartImage);
        // Encoded first, then written in one piece: the file holds the whole
        // picture or what it held before.
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
        std::string reason;
        return EscribirArchivoEntero(QFile::encodeName(file).toStdString(), png.toStdString(), reason) == 1;
    }

    // Brings what the chart holds up to date now (before a grab or a read-back).
    void ensureBuilt() {
        if (refresh_.isActive()) {
            refresh_.stop();
            rebuild();
        }
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        ensureBuilt();
        operatorChanged();
        if ((event->modifiers() & Qt::ControlModifier) != 0) {
            zoomValues(event->angleDelta().y() > 0 ? 0.8 : 1.25);
            event->accept();
            return;
        }
        const double at = timeAt(event->position().x());
        const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
        const double from = at - (at - shownFrom_) * factor;
        const double to = at + (shownTo_ - at) * factor;
        if (to - from > 0.5) setRange(from, to);
        event->accept();
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && legendClick(event->position())) {
            event->accept();
            return;
        }
        if (event->button() == Qt::LeftButton) {
            ensureBuilt();
            dragging_ = true;
            dragX_ = event->position().x();
            dragFrom_ = shownFrom_;
            dragTo_ = shownTo_;
            setCursor(Qt::ClosedHandCursor);
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_) {
            const double width = std::max(1.0, chart()->plotArea().width());
            const double shift = (event->position().x() - dragX_) / width * (dragTo_ - dragFrom_);
            setRange(dragFrom_ - shift, dragTo_ - shift);
            operatorChanged();
        }
        showValuesAt(event->position());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            dragging_ = false;
            unsetCursor();
        }
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // A double click on the legend is two clicks on a name, not a reset.
        if (legendArea().contains(event->position())) {
            legendClick(event->position());
            event->accept();
            return;
        }
        zoomValues(0);
        setRange(0, 0);
        operatorChanged();
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Home) {
            zoomValues(0);
            setRange(0, 0);
            operatorChanged();
            return;
        }
        QChartView::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QChartView::resizeEvent(event);
        layoutLegend();
    }

    void changeEvent(QEvent* event) override {
        QChartView::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && cursor_ != nullptr) colourCursor();
    }

    void leaveEvent(QEvent* event) override {
        cursor_->hide();
        QChartView::leaveEvent(event);
    }

private:
    struct Serie {
        QString name, unit;
        QColor colour;
        QValueAxis* axis = nullptr;
        std::vector<double> t, v;
        QLineSeries* legend = nullptr;
        std::vector<QPolygonF> runs;  // drawn: pieces of the line between gaps (ms, value)
        QPolygonF dots;               // drawn: values with a gap on both sides
        bool hidden = false;          // hidden from the legend: not drawn, not in its axis' range
    };
    struct Eje {
        QString unit;
        QValueAxis* axis = nullptr;
        double lo = 0, hi = -1;  // the range last worked out, before rounding to nice numbers
        int ticks = 0;           // and the most ticks it was given room for
    };

    // Sets the axis to [lo, hi] widened to round values, with ticks on round
    // values a step of 1, 2, 2.5 or 5 times a power of ten apart, at most
    // `most` of them.
    static void RoundRange(QValueAxis* axis, double lo, double hi, int most) {
        double step = 1.0;
        for (int intento = 0; intento < 2; ++intento) {
            const double raw = (hi - lo) / std::max(1, most - 1 - intento);
            const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
            for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
                if ((step = m * magnitude) >= raw * (1 - 1e-9)) break;
            if (std::ceil(hi / step - 1e-9) - std::floor(lo / step + 1e-9) + 1 <= most) break;
        }
        const double desde = std::floor(lo / step + 1e-9) * step, hasta = std::ceil(hi / step - 1e-9) * step;
        axis->setRange(desde, hasta);
        axis->setTickCount(static_cast<int>(std::lround((hasta - desde) / step)) + 1);
    }

    QValueAxis* axisFor(const QString& unit) {
        for (const Eje& a : axes_)
            if (a.unit == unit) return a.axis;
        auto* axis = new QValueAxis;
        axis->setTitleText(unit);
        axis->setLabelFormat("%.6g");
        chart()->addAxis(axis, axes_.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        axes_.push_back({unit, axis});
        return axis;
    }

    void changed() { refresh_.start(); }

    // Pixel columns the points are reduced to.
    static int columnsFor(const QRectF& plotArea) { return std::max(100, static_cast<int>(plotArea.width())); }

    // The span shown: the operator's, or all the data.
    void span(double* from, double* to) const {
        if (!follow_) {
            *from = from_, *to = to_;
            return;
        }
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Serie& s : series_)
            if (!s.t.empty()) lo = std::min(lo, s.t.front()), hi = std::max(hi, s.t.back());
        if (!(lo <= hi)) {
            hi = static_cast<double>(QDateTime::currentSecsSinceEpoch());
            lo = hi - 60.0;
        }
        if (hi - lo < 1.0) lo -= 0.5, hi += 0.5;
        *from = lo, *to = hi;
    }

    // Reduces one series to what the visible span and the plot's width need:
    // runs of values between gaps, each at most two points per pixel column.
    static void reduce(const Serie& s, double from, double to, int columns, std::vector<std::vector<QPointF>>* runs) {
        runs->clear();
        if (s.t.empty()) return;
        // One point on either side of the span so lines reach its edges.
        std::size_t i0 = static_cast<std::size_t>(std::lower_bound(s.t.begin(), s.t.end(), from) - s.t.begin());
        std::size_t i1 = static_cast<std::size_t>(std::upper_bound(s.t.begin(), s.t.end(), to) - s.t.begin());
        if (i0 > 0) --i0;
        if (i1 < s.t.size()) ++i1;
        const bool thin = i1 - i0 > static_cast<std::size_t>(2 * columns);
        const double perColumn = (to - from) / columns;
        std::vector<QPointF> run;
        long column = std::numeric_limits<long>::min();
        QPointF lo, hi;
        bool have = false;
        auto flush = [&] {
            if (!have) return;
            if (lo.x() < hi.x()) run.push_back(lo), run.push_back(hi);
            else if (hi.x() < lo.x()) run.push_back(hi), run.push_back(lo);
            else run.push_back(lo);
            have = false;
        };
        auto endRun = [&] {
            flush();
            if (!run.empty()) runs->push_back(std::move(run));
            run.clear();
        };
        for (std::size_t i = i0; i < i1; ++i) {
            const double v = s.v[i];
            if (std::isnan(v)) {
                endRun();
                column = std::numeric_limits<long>::min();
                continue;
            }
            const QPointF p(s.t[i] * 1000.0, v);
            if (!thin) {
                run.push_back(p);
                continue;
            }
            const long c = static_cast<long>(std::floor((s.t[i] - from) / perColumn));
            if (c != column) {
                flush();
                column = c;
            }
            if (!have) lo = hi = p, have = true;
            else if (v < lo.y()) lo = p;
            else if (v > hi.y()) hi = p;
        }
        endRun();
    }

    void rebuild() {
        setProperty("rebuilds", ++rebuilds_);
        double from = 0, to = 0;
        span(&from, &to);
        // The values under the pointer were those of the span shown before.
        if (from != shownFrom_ || to != shownTo_) cursor_->hide();
        shownFrom_ = from, shownTo_ = to;
        const int columns = columnsFor(chart()->plotArea());
        builtColumns_ = columns;
        struct Limites {
            double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
        };
        std::map<QValueAxis*, Limites> limits;
        std::vector<std::vector<QPointF>> runs;
        for (Serie& s : series_) {
            if (s.hidden)
                runs.clear();
            else
                reduce(s, from, to, columns, &runs);
            s.runs.clear();
            s.dots.clear();
            Limites& l = limits[s.axis];
            for (const std::vector<QPointF>& run : runs) {
                for (const QPointF& p : run)
                    if (p.x() >= from * 1000.0 && p.x() <= to * 1000.0) l.lo = std::min(l.lo, p.y()), l.hi = std::max(l.hi, p.y());
                if (run.size() == 1)
                    s.dots.append(run.front());
                else
                    s.runs.emplace_back(QList<QPointF>(run.begin(), run.end()));
            }
            const int k = static_cast<int>(&s - series_.data());
            setProperty(QString("series_%1_runs").arg(k).toUtf8().constData(),
                        QVariant::fromValue(QList<QPolygonF>(s.runs.begin(), s.runs.end())));
            setProperty(QString("series_%1_dots").arg(k).toUtf8().constData(), QVariant::fromValue(s.dots));
        }
        // The axes are set only when they change: each setting lays the chart out again.
        const QDateTime desde = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(from * 1000.0));
        const QDateTime hasta = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(to * 1000.0));
        if (time_->min() != desde || time_->max() != hasta) time_->setRange(desde, hasta);
        const QString format = to - from > 86400.0 ? "dd/MM HH:mm" : to - from > 600.0 ? "HH:mm" : "HH:mm:ss";
        if (time_->format() != format) time_->setFormat(format);
        const int ticks = std::clamp(columns / 110, 2, 12);
        if (time_->tickCount() != ticks) time_->setTickCount(ticks);
        // As many value ticks as the height holds with room for their
        // labels (a label given too little room is cut to "...").
        const int valueTicks = std::clamp(static_cast<int>(chart()->plotArea().height()) / 28, 2, 6);
        for (Eje& a : axes_) {
            Limites l = limits[a.axis];
            if (!(l.lo <= l.hi)) l.lo = 0, l.hi = 1;
            double pad = l.hi > l.lo ? (l.hi - l.lo) * 0.05 : std::max(1.0, std::fabs(l.hi) * 0.05);
            if (valueZoom_ != 1.0) {
                // Zoomed: the fitted range narrowed or widened about its middle.
                const double middle = (l.lo + l.hi) / 2, half = ((l.hi - l.lo) / 2 + pad) * valueZoom_;
                l.lo = middle - half, l.hi = middle + half, pad = 0;
            }
            if (a.lo == l.lo - pad && a.hi == l.hi + pad && a.ticks == valueTicks) continue;
            a.lo = l.lo - pad, a.hi = l.hi + pad, a.ticks = valueTicks;
            RoundRange(a.axis, a.lo, a.hi, valueTicks);
        }
        lines_->moved();
    }

    // Paints every series' runs and dots within the plot area.
    class Lineas : public QGraphicsItem {
    public:
        Lineas(ChartView* view, QGraphicsItem* parent) : QGraphicsItem(parent), view_(view) { setZValue(10); }
        QRectF boundingRect() const override { return view_->chart()->plotArea(); }
        void moved() {
            prepareGeometryChange();
            update();
        }
        void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
            const QRectF area = view_->chart()->plotArea();
            if (area.width() <= 0 || area.height() <= 0) return;
            p->save();
            p->setClipRect(area);
            p->setRenderHint(QPainter::Antialiasing, false);
            const double x0 = view_->shownFrom_ * 1000.0, dx = (view_->shownTo_ - view_->shownFrom_) * 1000.0;
            QPolygonF puntos;
            for (const Serie& s : view_->series_) {
                const double lo = s.axis->min(), dy = s.axis->max() - s.axis->min();
                auto aPixel = [&](const QPointF& q) {
                    return QPointF(area.left() + (q.x() - x0) / dx * area.width(),
                                   area.bottom() - (q.y() - lo) / dy * area.height());
                };
                p->setPen(QPen(s.colour, 1));  // one-pixel lines take the fast path
                for (const QPolygonF& run : s.runs) {
                    puntos.resize(run.size());
                    for (int i = 0; i < run.size(); ++i) puntos[i] = aPixel(run[i]);
                    p->drawPolyline(puntos);
                }
                p->setBrush(s.colour);
                for (const QPointF& q : s.dots) p->drawEllipse(aPixel(q), 2.5, 2.5);
                p->setBrush(Qt::NoBrush);
            }
            // Marked moments: a dashed line across the plot, its label at the top.
            QPen dashed(view_->chart()->legend()->labelColor(), 1, Qt::DashLine);
            for (const auto& [t, label] : view_->marks_) {
                if (t < view_->shownFrom_ || t > view_->shownTo_) continue;
                const double x = area.left() + (t * 1000.0 - x0) / dx * area.width();
                p->setPen(dashed);
                p->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
                p->drawText(QPointF(x + 3, area.top() + QFontMetricsF(p->font()).ascent() + 2), label);
            }
            p->restore();
        }

    private:
        ChartView* view_;
    };

    // The series' names below the plot, in columns as wide as the widest.
    class Leyenda : public QGraphicsItem {
    public:
        Leyenda(ChartView* view, QGraphicsItem* parent) : QGraphicsItem(parent), view_(view) { setZValue(10); }
        QRectF boundingRect() const override { return area_; }
        void place(const QRectF& area, int columns, double columnWidth, double lineHeight) {
            prepareGeometryChange();
            area_ = area, columns_ = columns, columnWidth_ = columnWidth, lineHeight_ = lineHeight;
            update();
        }
        void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
            p->save();
            p->setFont(view_->chart()->legend()->font());
            for (std::size_t i = 0; i < view_->series_.size(); ++i) {
                const Serie& s = view_->series_[i];
                const int column = static_cast<int>(i) % columns_, row = static_cast<int>(i) / columns_;
                const QRectF cell(area_.left() + column * columnWidth_, area_.top() + row * lineHeight_, columnWidth_,
                                  lineHeight_);
                const double y = cell.center().y();
                // A hidden series' name is grey, its sample line a thin grey one.
                const QColor grey = view_->palette().color(QPalette::Disabled, QPalette::Text);
                p->setPen(QPen(s.hidden ? grey : s.colour, s.hidden ? 1 : 2));
                p->drawLine(QPointF(cell.left() + 2, y), QPointF(cell.left() + 16, y));
                p->setPen(s.hidden ? grey : view_->chart()->legend()->labelColor());
                p->drawText(cell.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s.legend->name());
            }
            p->restore();
        }

        // The series whose name is at a point of the view, or -1.
        int seriesAt(const QPointF& at) const {
            if (!area_.contains(at) || columnWidth_ <= 0 || lineHeight_ <= 0) return -1;
            const int column = static_cast<int>((at.x() - area_.left()) / columnWidth_);
            const int row = static_cast<int>((at.y() - area_.top()) / lineHeight_);
            const int index = row * columns_ + column;
            return column < columns_ && index < static_cast<int>(view_->series_.size()) ? index : -1;
        }
        QRectF area() const { return area_; }

    private:
        ChartView* view_;
        QRectF area_;
        int columns_ = 1;
        double columnWidth_ = 0, lineHeight_ = 0;
    };

    QRectF legendArea() const { return legend_ != nullptr ? legend_->area() : QRectF(); }

    // A click on a series' name hides or shows it; false when the click is elsewhere.
    bool legendClick(const QPointF& at) {
        const int k = legend_ != nullptr ? legend_->seriesAt(at) : -1;
        if (k < 0) return false;
        setVisibleSeries(k, series_[static_cast<std::size_t>(k)].hidden);
        operatorChanged();
        return true;
    }

    void operatorChanged() { notify_.start(); }

    void publishMarks() {
        QList<qint64> times;
        QStringList labels;
        for (const auto& [t, label] : marks_) times << static_cast<qint64>(std::llround(t * 1000.0)), labels << label;
        setProperty("marks", QVariant::fromValue(times));
        setProperty("mark_labels", labels);
    }

    // Makes room below the plot for every series' name, as many rows as
    // the view's width needs. Recorded on the view for tests: "legend_names"
    // (what is drawn) and "legend_area" (where, in the view's pixels).
    void layoutLegend() {
        if (legend_ == nullptr) return;
        const QFontMetricsF fm(chart()->legend()->font());
        double widest = 0;
        QStringList names;
        for (const Serie& s : series_) {
            names << s.legend->name();
            widest = std::max(widest, fm.horizontalAdvance(s.legend->name()));
        }
        const double columnWidth = std::ceil(widest) + 34;
        const double available = std::max(1.0, static_cast<double>(width()) - 8);
        const int columns = std::max(1, static_cast<int>(available / columnWidth));
        const int rows = (static_cast<int>(series_.size()) + columns - 1) / columns;
        const double lineHeight = std::ceil(fm.height()) + 2;
        const int height = rows > 0 ? static_cast<int>(rows * lineHeight) + 6 : 0;
        QMargins margins = chart()->margins();
        if (margins.bottom() != height) {
            margins.setBottom(height);
            chart()->setMargins(margins);
        }
        const QRectF area(4, chart()->size().height() - height, columns * columnWidth, rows * lineHeight);
        legend_->place(area, columns, columnWidth, lineHeight);
        setProperty("legend_names", names);
        setProperty("legend_area", area.toRect());
    }

    // The pointer's label in the palette's colours for content, so that it
    // reads in a dark palette as in a light one.
    void colourCursor() {
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Base));
        p.setColor(QPalette::WindowText, p.color(QPalette::Text));
        cursor_->setPalette(p);
    }

    // The chart's image under the caption's lines, on the chart's background.
    QImage captioned(const QPixmap& chartImage) {
        QImage chartPart = chartImage.toImage();
        if (caption_.isEmpty()) return chartPart;
        const qreal ratio = chartImage.devicePixelRatio();
        const QFontMetricsF fm(font());
        const QStringList lines = caption_.split('\n');
        const int band = static_cast<int>(std::ceil((static_cast<double>(lines.size()) * fm.height() + 10) * ratio));
        QImage out(chartPart.width(), chartPart.height() + band, QImage::Format_ARGB32);
        out.fill(chart()->backgroundBrush().color());
        QPainter p(&out);
        p.drawImage(0, band, chartPart);
        p.scale(ratio, ratio);
        p.setFont(font());
        p.setPen(chart()->titleBrush().color());
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QPointF(6, 5 + fm.ascent() + i * fm.height()), lines[i]);
        p.end();
        setProperty("exported_caption", lines);
        return out;
    }

    double timeAt(double x) const {
        const QRectF area = chart()->plotArea();
        const double f = area.width() > 0 ? (x - area.left()) / area.width() : 0.0;
        return shownFrom_ + std::clamp(f, 0.0, 1.0) * (shownTo_ - shownFrom_);
    }

    // The time under the pointer and each series' value there (its nearest
    // point; a gap shows as a dash).
    void showValuesAt(const QPointF& at) {
        ensureBuilt();  // the values of the span about to be shown
        const QRectF area = chart()->plotArea();
        if (!area.contains(at) || series_.empty()) {
            cursor_->hide();
            return;
        }
        const double t = timeAt(at.x());
        const double tolerance = (shownTo_ - shownFrom_) / std::max(1.0, area.width()) * 8.0;
        QStringList lines;
        double shownTime = t;
        for (const Serie& s : series_) {
            QString value = noValueText();
            const auto it = std::lower_bound(s.t.begin(), s.t.end(), t);
            std::size_t best = s.t.size();
            if (it != s.t.end()) best = static_cast<std::size_t>(it - s.t.begin());
            if (it != s.t.begin()) {
                const std::size_t before = static_cast<std::size_t>(it - s.t.begin()) - 1;
                if (best == s.t.size() || t - s.t[before] < s.t[best] - t) best = before;
            }
            if (best < s.t.size() && std::fabs(s.t[best] - t) <= std::max(tolerance, 0.5)) {
                shownTime = s.t[best];
                if (!std::isnan(s.v[best])) value = QString::number(s.v[best], 'g', 6);
            }
            lines << QString("%1: %2 %3").arg(s.name, value, s.unit).trimmed();
        }
        lines.prepend(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(shownTime * 1000.0)))
                          .toString("yyyy-MM-dd HH:mm:ss"));
        cursor_->setText(lines.join('\n'));
        cursor_->adjustSize();
        const int x = at.x() + 16 + cursor_->width() < width() ? static_cast<int>(at.x()) + 16
                                                                : static_cast<int>(at.x()) - 16 - cursor_->width();
        cursor_->move(std::max(0, x), static_cast<int>(area.top()) + 4);
        cursor_->show();
        cursor_->raise();
    }

    QDateTimeAxis* time_ = nullptr;
    std::vector<Eje> axes_;
    std::vector<Serie> series_;
    QLabel* cursor_ = nullptr;
    Lineas* lines_ = nullptr;
    Leyenda* legend_ = nullptr;
    QString caption_;
    QTimer refresh_;
    QTimer notify_;
    int panel_ = 0, control_ = 0;
    double valueZoom_ = 1.0;
    std::vector<std::pair<double, QString>> marks_;  // seconds since 1970, label
    int rebuilds_ = 0;
    int builtColumns_ = 0;
    bool follow_ = true;
    double from_ = 0, to_ = 0;
    double shownFrom_ = 0, shownTo_ = 0;
    bool dragging_ = false;
    double dragX_ = 0, dragFrom_ = 0, dragTo_ = 0;
};

ChartView* chartOf(int panel, int control) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Chart || !c->body) return nullptr;
    auto* view = static_cast<ChartView*>(c->body.data());
    view->bind(panel, control);
    return view;
}

}  // namespace

QWidget* makeChart(QWidget* parent) { return new ChartView(parent); }

}  // namespace uiqt

using uiqt::chartOf;

int UI_ChartClear(int panel, int control) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr) return -1;
    chart->clear();
    return 0;
}

int UI_ChartAddSeries(int panel, int control, const char* name, const char* unit) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr) return -1;
    return chart->addSeries(uiqt::fromCp1252(name), uiqt::fromCp1252(unit));
}

int UI_ChartAppend(int panel, int control, int series, const double* times, const double* values, int count) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr || (count > 0 && (times == nullptr || values == nullptr))) return -1;
    return chart->append(series, times, values, count) ? 0 : -1;
}

int UI_ChartDropBefore(int panel, int control, double time) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr) return -1;
    chart->dropBefore(time);
    return 0;
}

int UI_ChartSetTimeRange(int panel, int control, double from, double to) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr) return -1;
    chart->setRange(from, to);
    return 0;
}

int UI_ChartGetTimeRange(int panel, int control, double* from, double* to) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr || from == nullptr || to == nullptr) return -1;
    chart->range(from, to);
    return 0;
}

int UI_ChartSetCaption(int panel, int control, const char* caption) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr) return -1;
    chart->setCaption(caption != nullptr ? uiqt::fromCp1252(caption) : QString());
    return 0;
}

int UI_ChartExportPng(int panel, int control, const char* fileName) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr || fileName == nullptr) return -1;
    return chart->exportPng(QFile::decodeName(fileName)) ? 0 : -2;
}

int UI_ChartSetSeriesVisible(int panel, int control, int series, int visible) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr) return -1;
    return chart->setVisibleSeries(series, visible != 0) ? 0 : -1;
}

int UI_ChartGetSeriesVisible(int panel, int control, int series, int* visible) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr || visible == nullptr) return -1;
    const int v = chart->visibleSeries(series);
    if (v < 0) return -1;
    *visible = v;
    return 0;
}

int UI_ChartZoomValues(int panel, int control, double factor) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr || factor < 0 || std::isnan(factor)) return -1;
    chart->zoomValues(factor);
    return 0;
}

int UI_ChartSetMarks(int panel, int control, const double* times, const char* const* labels, int count) {
    auto* chart = chartOf(panel, control);
    if (chart == nullptr || count < 0 || (count > 0 && (times == nullptr || labels == nullptr))) return -1;
    std::vector<std::pair<double, QString>> marks;
    for (int i = 0; i < count; ++i) marks.emplace_back(times[i], uiqt::fromCp1252(labels[i] != nullptr ? labels[i] : ""));
    chart->setMarks(std::move(marks));
    return 0;
}
