#pragma once

#include <QSpinBox>

// The formatting bar's font-size box: a whole-number box with arrows. A
// number typed outside its range is taken, and brought to the nearest bound
// when the typing ends (Enter or leaving the box): "30" gives the largest
// size, "3" the smallest. A plain QSpinBox refuses the keystroke that leaves
// the range and then falls back to its lower bound.
class SizeBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SizeBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
