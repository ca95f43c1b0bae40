#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class LinkLabel;

// The About box "Program Hakkında": the product's name and version, the
// makers' two web sites as links and a short notice. A new one is made for
// every showing, so both links start blue. It closes only through its
// title bar's close button (or the system's close keys); Esc does not close
// it.
class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);

    // Handlers of the two links.
    void Label3Click();
    void Label4Click();
    void Label3MouseMove(QLabel* label);
    void Label3MouseLeave(QLabel* label);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    LinkLabel* addLink(QWidget* parent, const char* name, const QString& address, int top);

    LinkLabel* Label3 = nullptr;
    LinkLabel* Label4 = nullptr;
};
