/*
 * Works out the geometry of a printed table, leaving the painting of rows to its caller. Column
 * widths come first, because texts are wrapped to them; the wrapped heights then decide which rows
 * share a page. All measures must come from the same device.
 */
#include "results/PrintLayout.h"

#include <algorithm>
#include <numeric>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace quorvale {

// With a page of 100, heading 20, titles 10 and footer 10, the first page has room for 60 and
// later ones for 80: three rows of 30 become [0, 2) and [2, 3).
std::vector<PageRows> paginate(std::span<const qreal> rowHeights, const PageSpace& space) {
    std::vector<PageRows> pages;
    const int rows = static_cast<int>(rowHeights.size());
    int row = 0;
    // Runs once even without rows, giving the single page [0, 0).
    do {
        const qreal above = space.titleHeight + (pages.empty() ? space.headingHeight : 0);
        const qreal room = space.pageHeight - above - space.footerHeight;
        PageRows page{row, row};
        qreal used = 0;
        while (page.end < rows) {
            const qreal height = rowHeights[static_cast<std::size_t>(page.end)];
            // A row that fits no page stands alone on one.
            if (used + height > room && page.end > page.first) {
                break;
            }
            used += height;
            ++page.end;
            if (used > room) {
                break;
            }
        }
        pages.push_back(page);
        row = page.end;
    } while (row < rows);
    return pages;
}

std::vector<qreal> printedColumnWidths(std::span<const int> listWidths, qreal lineWidth) {
    const int total = std::accumulate(listWidths.begin(), listWidths.end(), 0,
                                      [](int sum, int width) { return sum + std::max(width, 0); });
    std::vector<qreal> weights;
    for (const int width : listWidths) {
        // Raising narrow columns makes the shares add up to more than 1, so they are scaled back
        // below: list widths 0, 100 and 300 on a line of 1000 become about 48, 238 and 714. With
        // no width at all, the columns are equal.
        weights.push_back(total > 0 ? std::max(static_cast<qreal>(width) / total, 1.0 / 20) : 1.0);
    }
    const qreal weightSum = std::accumulate(weights.begin(), weights.end(), qreal{0});
    for (qreal& weight : weights) {
        weight = weightSum > 0 ? weight / weightSum * lineWidth : 0;
    }
    return weights;
}

WrappedText::WrappedText(const QString& text, const QFont& font, QPaintDevice* device, qreal width)
    : layout_(text, font, device) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    const qreal leading = QFontMetricsF(font, device).leading();
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(std::max(width, qreal{1}));
        line.setPosition(QPointF(0, height_));
        // The line's own height leaves out the leading.
        height_ += line.height() + std::max(leading, qreal{0});
    }
    layout_.endLayout();
    // An empty text is one empty line high.
    height_ = std::max(height_, QFontMetricsF(font, device).lineSpacing());
}

void WrappedText::draw(QPainter& painter, const QPointF& topLeft) const { layout_.draw(&painter, topLeft); }

}  // namespace quorvale
