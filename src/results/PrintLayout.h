#pragma once
// How a printed list is laid out: the columns' widths across the page, each
// cell's text wrapped into lines of its column, and the rows onto pages.
// Every page holds the column titles at its top and its number at its foot;
// the first page the heading above the titles. Measures are in the units of
// the paint device that the texts are laid out for.

#include <span>
#include <vector>

#include <QFont>
#include <QString>
#include <QTextLayout>

class QPaintDevice;
class QPainter;

namespace quorvale {

// The heights that a page gives its parts.
struct PageSpace {
    qreal pageHeight = 0;
    qreal headingHeight = 0;  // the first page only, above the titles
    qreal titleHeight = 0;    // every page
    qreal footerHeight = 0;   // every page
};

// The rows [first, end) of one page.
struct PageRows {
    int first = 0;
    int end = 0;
    bool operator==(const PageRows&) const = default;
};

// The rows, in order, onto pages: each page takes as many whole rows as fit
// between its titles and its footer. A row higher than that room gets a page
// of its own. No rows: one page, with the heading and the titles.
std::vector<PageRows> paginate(std::span<const qreal> rowHeights, const PageSpace& space);

// The columns' widths on a line `lineWidth` wide, in proportion to the
// list's widths; a column narrower than a twentieth of the line is given
// that much, so that no cell of the list goes unprinted.
std::vector<qreal> printedColumnWidths(std::span<const int> listWidths, qreal lineWidth);

// A text broken into lines no wider than its width: at word boundaries, and
// inside a word wider than a line.
class WrappedText {
public:
    WrappedText(const QString& text, const QFont& font, QPaintDevice* device, qreal width);
    qreal height() const { return height_; }
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    QTextLayout layout_;
    qreal height_ = 0;
};

}  // namespace quorvale
