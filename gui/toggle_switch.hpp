// A format switch: a check box drawn as a pill by its own style sheet.
#pragma once

#include <QCheckBox>

class QLabel;

class ToggleSwitch : public QCheckBox {
    // Also gives the class its meta-object name, which the style sheet selects on.
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString& text = QString(), QWidget* parent = nullptr);

    // The switch's caption is a separate label: clicking it, or typing its mnemonic,
    // toggles the switch.
    void take_label(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The style sheet's pill has no focus state of its own, so a ring shows the focus.
    void paintEvent(QPaintEvent* event) override;
};
