// One preview picture, scaled to the room the window gives it, with its caption drawn on
// it so that the caption stays with the picture at every size.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class PictureView : public QWidget {
    Q_OBJECT

public:
    explicit PictureView(const QString& caption, QWidget* parent = nullptr);

    // Replaces the text.
    void set_image(const QImage& image);
    // Replaces the picture: why there is none.
    void set_text(const QString& text);
    const QImage& image() const { return shown_image; }
    const QString& text() const { return shown_text; }
    // Where the picture lands inside the widget: the largest square that fits,
    // centred across.
    QRect picture_rect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString caption;
    QImage shown_image;
    QString shown_text;
};
