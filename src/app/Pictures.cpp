/*
 * Draws the compiled-in SVG files onto transparent pixmaps. Both pictures go through one helper,
 * which registers the resources before it opens one.
 */
#include "app/Pictures.h"

#include <cmath>
#include <initializer_list>

#include <QPainter>
#include <QSvgRenderer>

// The pictures are compiled into the static library: register them by hand.
static void registerPictures() { Q_INIT_RESOURCE(quorvale); }

namespace quorvale {

namespace {

QPixmap renderPicture(const QString& resource, const QSize& size, qreal devicePixelRatio) {
    registerPictures();
    // Rounded up so that a fractional ratio cuts nothing off: the 87 by 56 logo at ratio 1.5 gets
    // 131 by 84 pixels.
    QPixmap picture(QSize(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                          static_cast<int>(std::ceil(size.height() * devicePixelRatio))));
    // A new pixmap's pixels are undefined, and the drawing need not cover them all.
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&picture);
    renderer.render(&painter);
    painter.end();
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

}  // namespace

QPixmap logoPicture(qreal devicePixelRatio) {
    return renderPicture(QStringLiteral(":/logo.svg"), logoSize, devicePixelRatio);
}

QIcon programIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64}) {
        icon.addPixmap(renderPicture(QStringLiteral(":/icon.svg"), QSize(side, side), 1.0));
    }
    return icon;
}

}  // namespace quorvale
