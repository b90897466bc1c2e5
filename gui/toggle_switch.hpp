// A format switch: a check box drawn as a pill by its own style sheet.
#pragma once

#include <QCheckBox>

class ToggleSwitch : public QCheckBox {
    // Also gives the class its meta-object name, which the style sheet selects on.
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString& text = QString(), QWidget* parent = nullptr);
};
