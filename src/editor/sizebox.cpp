#include "editor/sizebox.h"

#include <algorithm>

namespace {

// Longer numbers are no font size anyone means; refusing them keeps the
// conversion below far from overflowing.
constexpr int kMaxDigits = 4;

// The typed text as a whole number: an optional minus sign and digits.
bool parseTyped(const QString& text, int* value) {
    const QString t = text.trimmed();
    const int digits = t.startsWith(QLatin1Char('-')) ? int(t.size()) - 1 : int(t.size());
    if (digits < 1 || digits > kMaxDigits)
        return false;
    bool ok = false;
    *value = t.toInt(&ok);
    return ok;
}

} // namespace

SizeBox::SizeBox(QWidget* parent) : QSpinBox(parent) {
    // Typed numbers are brought into range by fixup(); what is no number at
    // all (an emptied box) goes back to the value the box had.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State SizeBox::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return QValidator::Intermediate;
    int value = 0;
    if (!parseTyped(t, &value))
        return QValidator::Invalid;
    // Out of range is not wrong while typing: "1" may become "12", and
    // "30" is brought to the bound when the typing ends.
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

void SizeBox::fixup(QString& input) const {
    int value = 0;
    if (!parseTyped(input, &value))
        return;
    input = QString::number(std::clamp(value, minimum(), maximum()));
}
