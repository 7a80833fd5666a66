#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

// A bar chart drawn with QPainter and scaled by the dialog units of its font, as the dialogs are:
// one column per bar, each a stack of segments from the bottom up (one per series), a label under
// it, a scale on the left and a legend on top. Each bar has a text of its own, which a child
// widget in the bar's column carries as its accessible name and tooltip, so that a screen reader
// reads the chart bar by bar; the chart's accessible description holds them all.
class BarChart : public QWidget {
public:
    struct Series {
        QString name; // in the legend; a chart whose series have no names has no legend
        QColor color;
    };
    struct Bar {
        QString label; // under the column
        std::vector<int> values; // one per series, bottom first
        QString text;
    };

    explicit BarChart(QWidget* parent = nullptr);

    void SetSeries(std::vector<Series> series);
    void SetBars(std::vector<Bar> bars);
    // Column width and the gap between columns, in dialog units.
    void SetColumnWidth(int width, int gap);
    // Plot height in dialog units.
    void SetPlotHeight(int height);
    // Writes each bar's total above it.
    void SetShowTotals(bool show);

    const std::vector<Bar>& Bars() const { return m_bars; }
    // The value at the top of the scale: the highest total rounded up to 1, 2 or 5 times a power of ten.
    int ScaleTop() const;
    // Where segment of bar is painted, in the chart's coordinates; empty for a value of 0.
    QRect SegmentRect(int bar, int segment) const;
    // The whole column of a bar, label included: the place of its accessible child.
    QRect ColumnRect(int bar) const;
    // Whether the label of a bar is written (where labels would overlap, every few from the last one).
    bool LabelShown(int bar) const;
    QWidget* BarItem(int bar) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The plot area: bars stand on its bottom edge, the scale's top is its top edge.
    QRect PlotRect() const;
    int LegendHeight() const;
    int ScaleWidth() const;
    int LabelStep() const;
    void PlaceItems();

    std::vector<Series> m_series;
    std::vector<Bar> m_bars;
    std::vector<QWidget*> m_items;
    int m_nColumnWidth = 8;
    int m_nGap = 2;
    int m_nPlotHeight = 60;
    bool m_bShowTotals = false;
};
