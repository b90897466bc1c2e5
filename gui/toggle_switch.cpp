#include "toggle_switch.hpp"

#include "theme.hpp"

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setTristate(false);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    setStyleSheet(theme::qss());
}
