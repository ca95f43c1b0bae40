#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The splash window with its five-step gauge, shown while the long-lived
// windows are created.
class TSplashFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* parent = nullptr);

    QProgressBar* ProgressBar = nullptr;
    QLabel* Label4 = nullptr;

    // Moves the gauge and paints it at once (no event loop runs yet).
    void setProgress(int value);

    // The title and where it is drawn: 32 pixels high, bold, smaller only
    // when the whole title and its shadow would not fit inside the bevel.
    static QString titleText();
    static QRect titleBox();
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
};
