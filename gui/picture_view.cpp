#include "picture_view.hpp"

#include <QPainter>
#include <algorithm>

#include "theme.hpp"

PictureView::PictureView(const QString& caption, QWidget* parent)
    : QWidget(parent), caption(caption) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::set_image(const QImage& image) {
    shown_image = image;
    shown_text.clear();
    update();
}

void PictureView::set_text(const QString& text) {
    shown_text = text;
    shown_image = QImage();
    update();
}

QRect PictureView::picture_rect() const {
    const int side = std::min(width(), height());
    // At the top, near the list and the note that tell what it shows.
    return {(width() - side) / 2, 0, side, side};
}

QSize PictureView::sizeHint() const {
    return {260, 260};
}

QSize PictureView::minimumSizeHint() const {
    return {120, 120};
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = picture_rect();
    theme::paint_picture_frame(painter, frame);
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    if (shown_image.isNull()) {
        theme::paint_picture_text(painter, inside, shown_text);
    } else {
        QRect target(QPoint(), shown_image.size().scaled(inside.size(), Qt::KeepAspectRatio));
        target.moveCenter(inside.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, shown_image);
    }
    theme::paint_picture_caption(painter, inside, caption);
}
