#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QShowEvent;
class QToolButton;

namespace data {
class BookTable;
class DataSource;
} // namespace data
namespace bound {
class DBEdit;
} // namespace bound

// The new topic dialog: adds pages to the book and renames a page's topic and
// subtopic. Its two boxes edit the book table's current record directly; the
// table's after-post event keeps the topic tree in step.
//
// Created hidden at start-up and kept for the program's life. Its creation
// installs the application's idle handler, which keeps the controls' enabled
// state up to date. Closing it in any way drops what is pending on the table.
class TFrmBaslik : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBaslik(data::BookTable* table, QWidget* parent = nullptr);
    ~TFrmBaslik() override;

    // Its own data source on the table: always enabled, automatic edit on.
    data::DataSource* DataSource1 = nullptr;

    // Runs each time the application goes idle, shown or not.
    void IdleUpdate();

    // Handlers.
    void BtnYeni1Click();
    void BtnYeni2Click();
    void BtnKaydetClick();
    void BtnIptalClick();

    // Every way of closing ends here (İptal, Esc, the close box).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void createControls();
    bool refuseDuplicate();
    bool pendingIsStored() const;
    bool settlePending();
    bool refuseIncomplete(bool bothNeeded);

    data::BookTable* m_table;
    // The topic "Yeni alt konu" carried into the pending record.
    QString m_carriedTopic;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    bound::DBEdit* DBEdit1 = nullptr;
    bound::DBEdit* DBEdit2 = nullptr;
    QToolButton* BtnYeni1 = nullptr;
    QToolButton* BtnYeni2 = nullptr;
    QToolButton* BtnKaydet = nullptr;
    QToolButton* BtnIptal = nullptr;
    QLineEdit* Edit1 = nullptr;
};

// The one dialog of the program, made by the start-up sequence; none before
// that and after the program's end.
extern TFrmBaslik* FrmBaslik;
