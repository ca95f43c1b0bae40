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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
};
