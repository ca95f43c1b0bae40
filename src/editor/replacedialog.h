#pragma once

#include "editor/finddialog.h"

// The Replace dialog ("Değiştir"): text, replacement, whole word, match
// case; it searches down the page, like the system's own.
class ReplaceDialog : public SearchDialog {
    Q_OBJECT
public:
    explicit ReplaceDialog(QWidget* parent);

    QString replaceText() const;
    void setReplaceText(const QString& text);

Q_SIGNALS:
    void replaceClicked();
    void replaceAllClicked();

protected:
    void updateButtons() override;

private:
    QLineEdit* m_replaceEdit = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
};
