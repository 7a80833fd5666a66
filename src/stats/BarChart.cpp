/*
 * Lays out and paints stacked bars from one set of measurements, so that the painted bars, their
 * child widgets and the size hint agree. PlotRect is the base: its left edge depends on the width
 * of the scale's top number, its top on the legend and totals, and its width on the number of
 * bars. ColumnRect and SegmentRect build on it. The setters that change these measurements
 * therefore announce a new size and place the child widgets again, and paintEvent works everything
 * out afresh from the same methods.
 */
#include "BarChart.h"

#include "platform/Dialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

int Total(const BarChart::Bar& bar)
{
    return std::accumulate(bar.values.begin(), bar.values.end(), 0);
}

// The smallest of 1, 2 or 5 times a power of ten that is not below value (at least 1).
int NiceCeiling(int value)
{
    // For example, 0 gives 1, 7 gives 10 and 130 gives 200. The products are long long because the
    // step that reaches a value near the int limit may lie beyond it; the result is then cut to
    // that limit.
    for (long long power = 1;; power *= 10) {
        for (long long step : { 1, 2, 5 }) {
            if (step * power >= value)
                return static_cast<int>(std::min<long long>(step * power, std::numeric_limits<int>::max()));
        }
    }
}

} // namespace

BarChart::BarChart(QWidget* parent)
    : QWidget(parent)
{
    setFont(platform::DialogFont());
}

void BarChart::SetSeries(std::vector<Series> series)
{
    m_series = std::move(series);
    updateGeometry();
    update();
}

void BarChart::SetBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    // The old child widgets are deleted here, so a pointer got from BarItem does not outlive the
    // next SetBars.
    qDeleteAll(m_items);
    m_items.clear();
    QStringList texts;
    for (const Bar& bar : m_bars) {
        // Paints nothing: the chart paints the bar. It carries the bar's text to a screen reader
        // and to the mouse.
        auto* item = new QWidget(this);
        item->setObjectName(QStringLiteral("bar"));
        item->setAccessibleName(bar.text);
        item->setToolTip(bar.text);
        // A child added to a parent that is already visible stays hidden until it is shown.
        item->show();
        m_items.push_back(item);
        texts << bar.text;
    }
    setAccessibleDescription(texts.join(u'\n'));
    updateGeometry();
    // Comes after both lists are filled: the columns' places depend on the new bars, whose highest
    // total sets the width of the scale.
    PlaceItems();
    update();
}

void BarChart::SetColumnWidth(int width, int gap)
{
    m_nColumnWidth = width;
    m_nGap = gap;
    updateGeometry();
    PlaceItems();
}

void BarChart::SetPlotHeight(int height)
{
    m_nPlotHeight = height;
    updateGeometry();
    PlaceItems();
}

void BarChart::SetShowTotals(bool show)
{
    m_bShowTotals = show;
    updateGeometry();
    PlaceItems();
}

int BarChart::ScaleTop() const
{
    int highest = 0;
    for (const Bar& bar : m_bars)
        highest = std::max(highest, Total(bar));
    // At least 1 even with no bars or only zeros, so the divisions by the top value are never by
    // zero.
    return NiceCeiling(highest);
}

int BarChart::LegendHeight() const
{
    const bool named = std::any_of(m_series.begin(), m_series.end(), [](const Series& s) { return !s.name.isEmpty(); });
    return named ? fontMetrics().height() + platform::DialogUnits(font()).Y(3) : 0;
}

int BarChart::ScaleWidth() const
{
    return fontMetrics().horizontalAdvance(QString::number(ScaleTop())) + platform::DialogUnits(font()).X(3);
}

QRect BarChart::PlotRect() const
{
    const platform::DialogUnits units(font());
    const int fontHeight = fontMetrics().height();
    // Room above the scale's top for the totals, or for half of the top value's label.
    const int top = LegendHeight() + (m_bShowTotals ? fontHeight : fontHeight / 2 + 1);
    // Each bar takes its column and one gap; ColumnRect puts half of that gap to the left of the
    // column.
    const int width = static_cast<int>(m_bars.size()) * (units.X(m_nColumnWidth) + units.X(m_nGap));
    return QRect(ScaleWidth(), top, width, units.Y(m_nPlotHeight));
}

QSize BarChart::sizeHint() const
{
    const platform::DialogUnits units(font());
    const QRect plot = PlotRect();
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added to get a width;
    // bottom() below is treated the same way.
    int width = plot.right() + 1 + units.X(2);
    // The legend may be wider than the bars.
    int legend = 0;
    for (const Series& series : m_series) {
        if (!series.name.isEmpty())
            legend += fontMetrics().height() + units.X(2) + fontMetrics().horizontalAdvance(series.name) + units.X(6);
    }
    width = std::max(width, plot.left() + legend);
    return QSize(width, plot.bottom() + 1 + units.Y(2) + fontMetrics().height());
}

QRect BarChart::SegmentRect(int bar, int segment) const
{
    if (bar < 0 || bar >= static_cast<int>(m_bars.size()))
        return {};
    const std::vector<int>& values = m_bars[static_cast<std::size_t>(bar)].values;
    // A value of 0 gives an empty rectangle, as does an index out of range, so callers test
    // isEmpty before using it.
    if (segment < 0 || segment >= static_cast<int>(values.size()) || values[static_cast<std::size_t>(segment)] <= 0)
        return {};
    const QRect plot = PlotRect();
    const QRect column = ColumnRect(bar);
    const double top = ScaleTop();
    // Heights of the stack below and up to this segment, so that rounding never opens a gap.
    const int below = std::accumulate(values.begin(), values.begin() + segment, 0);
    const int upTo = below + values[static_cast<std::size_t>(segment)];
    // With values 3 and 4, a top of 10 and a plot 100 pixels high, the first segment runs from 0
    // to 30 and the second from 30 to 70. Both edges are rounded from running sums, not from each
    // value's own height.
    const int from = static_cast<int>(below * plot.height() / top + 0.5);
    // At least a pixel, however small the value.
    const int to = std::max(from + 1, static_cast<int>(upTo * plot.height() / top + 0.5));
    return QRect(column.left(), plot.bottom() + 1 - to, column.width(), to - from);
}

QRect BarChart::ColumnRect(int bar) const
{
    const platform::DialogUnits units(font());
    const QRect plot = PlotRect();
    const int pitch = units.X(m_nColumnWidth) + units.X(m_nGap);
    const int left = plot.left() + units.X(m_nGap) / 2 + bar * pitch;
    const int top = plot.top() - (m_bShowTotals ? fontMetrics().height() : 0);
    // The last pixel row of the label's space, which is also the last row of the height that
    // sizeHint asks for. A change to the room under the plot must be made in both places.
    const int bottom = plot.bottom() + units.Y(2) + fontMetrics().height();
    return QRect(left, top, units.X(m_nColumnWidth), bottom - top + 1);
}

int BarChart::LabelStep() const
{
    const platform::DialogUnits units(font());
    int widest = 0;
    for (const Bar& bar : m_bars)
        widest = std::max(widest, fontMetrics().horizontalAdvance(bar.label));
    const int pitch = std::max(1, units.X(m_nColumnWidth) + units.X(m_nGap));
    // Labels closer than this run together into one long number.
    const int needed = widest + units.X(5);
    // Division rounded up: labels that need 25 pixels at a pitch of 10 give (25 + 9) / 10 = 3, so
    // every third label is written.
    return std::max(1, (needed + pitch - 1) / pitch);
}

bool BarChart::LabelShown(int bar) const
{
    const int last = static_cast<int>(m_bars.size()) - 1;
    // Counted back from the last bar, so that one always has its label: with 8 bars and a step of
    // 3, bars 7, 4 and 1 are labelled.
    return bar >= 0 && bar <= last && (last - bar) % LabelStep() == 0;
}

QWidget* BarChart::BarItem(int bar) const
{
    return bar >= 0 && bar < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(bar)] : nullptr;
}

void BarChart::PlaceItems()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(ColumnRect(static_cast<int>(i)));
}

void BarChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceItems();
}

void BarChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The font decides both the dialog units and the text sizes, so a new one moves every column.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        PlaceItems();
    }
}

void BarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const platform::DialogUnits units(font());
    const QFontMetrics metrics = fontMetrics();
    const QRect plot = PlotRect();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor grid = palette().color(QPalette::Mid);

    // The legend: a square of each series' colour and its name.
    int x = plot.left();
    const int square = metrics.ascent() * 3 / 4;
    for (const Series& series : m_series) {
        if (series.name.isEmpty())
            continue;
        painter.fillRect(QRect(x, (metrics.height() - square) / 2, square, square), series.color);
        x += square + units.X(2);
        painter.setPen(text);
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(series.name), metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, series.name);
        x += metrics.horizontalAdvance(series.name) + units.X(6);
    }

    // The scale: 0, half and the top, each with a line across.
    const int top = ScaleTop();
    for (int value : { 0, top / 2, top }) {
        if (value == top / 2 && (top % 2 != 0 || top < 2))
            continue;
        // The line lies in the pixel row just above a segment that reaches the same value. The
        // bars are painted after the scale and cover the lines behind them.
        const int y = plot.bottom() - static_cast<int>(static_cast<double>(value) * plot.height() / top + 0.5);
        painter.setPen(value == 0 ? text : grid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(text);
        painter.drawText(QRect(0, y - metrics.height() / 2, plot.left() - units.X(2), metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }

    for (int i = 0; i < static_cast<int>(m_bars.size()); ++i) {
        const Bar& bar = m_bars[static_cast<std::size_t>(i)];
        // A value without a series has no colour and is not painted, though it still counts in the
        // total and the scale.
        for (int s = 0; s < static_cast<int>(bar.values.size()) && s < static_cast<int>(m_series.size()); ++s) {
            const QRect segment = SegmentRect(i, s);
            if (!segment.isEmpty())
                painter.fillRect(segment, m_series[static_cast<std::size_t>(s)].color);
        }
        const QRect column = ColumnRect(i);
        // Labels may be wider than their column; they are centred under it.
        const int labelWidth = column.width() + units.X(m_nGap) * 4;
        painter.setPen(text);
        if (m_bShowTotals) {
            // Above the stack's top.
            int stack = 0;
            // The height is taken from the segments' rectangles and not worked out from the total,
            // because small values are raised to a pixel and may make the stack higher. A bar
            // without segments keeps 0, and its total stands at the foot of the plot.
            for (int s = 0; s < static_cast<int>(bar.values.size()); ++s) {
                const QRect segment = SegmentRect(i, s);
                if (!segment.isEmpty())
                    stack = std::max(stack, plot.bottom() + 1 - segment.top());
            }
            painter.drawText(QRect(column.center().x() - labelWidth / 2, plot.bottom() - stack - metrics.height(),
                                 labelWidth, metrics.height()),
                Qt::AlignHCenter | Qt::AlignBottom, QString::number(Total(bar)));
        }
        if (LabelShown(i)) {
            painter.drawText(QRect(column.center().x() - labelWidth / 2, plot.bottom() + 1 + units.Y(1), labelWidth,
                                 metrics.height()),
                Qt::AlignHCenter | Qt::AlignTop, bar.label);
        }
    }
}
