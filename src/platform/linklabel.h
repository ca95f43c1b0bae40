#pragma once

#include <QLabel>

// A label that reads as a web link: underlined text in the link colour and a
// pointing hand. A click, or Enter or Space while it has the focus, raises
// clicked(); what opens is up to the owner.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFocus(bool focused);
};
