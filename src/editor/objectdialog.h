#pragma once

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// What the user chose in the Insert Object dialog.
struct InsertObjectChoice {
    bool fromFile = false;
    int templateIndex = 0; // into richedit::objectTemplates(), for a new object
    QString fileName;      // the file's full path, for an object from a file
    bool link = false;     // linked to the file instead of kept in the page
    bool asIcon = false;   // shown as an icon instead of its content
};

// The Insert Object dialog: a new object of one of the kinds, or an object
// made from a file, kept in the page or linked to it, shown as its content
// or as an icon. It checks that the file exists before it closes.
class TInsertObjectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TInsertObjectDialog(QWidget* parent = nullptr);

    InsertObjectChoice choice() const;

    QRadioButton* RbYeni = nullptr;
    QRadioButton* RbDosya = nullptr;
    QListWidget* ListTur = nullptr;
    QLineEdit* EdtDosya = nullptr;
    QPushButton* BtnGozat = nullptr;
    QCheckBox* ChkBagla = nullptr;
    QCheckBox* ChkSimge = nullptr;
    QLabel* LblSonuc = nullptr;
    QPushButton* BtnTamam = nullptr;
    QPushButton* BtnIptal = nullptr;

    void accept() override;

private:
    void modeChanged();
    void showResult();
    void browse();

    QStackedWidget* m_pages = nullptr;
    QLabel* m_fileLabel = nullptr;
    QFileDialog* m_fileDialog = nullptr;
};
