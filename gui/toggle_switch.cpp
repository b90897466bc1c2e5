#include "toggle_switch.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "theme.hpp"

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setTristate(false);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    setStyleSheet(theme::qss());
}

void ToggleSwitch::take_label(QLabel* label) {
    label->setBuddy(this);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
}

bool ToggleSwitch::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label != nullptr && label->buddy() == this && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton &&
            label->rect().contains(release->position().toPoint())) {
            click();
            return true;
        }
    }
    return QCheckBox::eventFilter(watched, event);
}

void ToggleSwitch::paintEvent(QPaintEvent* event) {
    QCheckBox::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF pill = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::focus_colour(), 2.0));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = pill.adjusted(1.0, 1.0, -1.0, -1.0);
    painter.drawRoundedRect(ring, ring.height() / 2.0, ring.height() / 2.0);
}
