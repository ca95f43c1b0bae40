#pragma once

#include "export/bookexport.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <memory>
#include <mutex>

class QCheckBox;
class QComboBox;
class QLineEdit;

class QRadioButton;
class QThread;
class QTimer;

namespace data {
class BookTable;
}

namespace bookexport {

// The export dialog: what (the whole book, the current topic or page), the
// format and the target file.
class DisaAktarDlg : public QDialog {
    Q_OBJECT
public:
    DisaAktarDlg(const QString& topic, const QString& subtopic, QWidget* parent = nullptr);

    Options options() const;
    void setOptions(const Options& options);

    QRadioButton* RbKitap;
    QRadioButton* RbKonu;
    QRadioButton* RbSayfa;
    QComboBox* CbBicim;
    QLineEdit* EdHedef;
    QCheckBox* CbGizli;

private:
    void browse();
    void formatChanged();
    void accept() override;

    QString m_topic;
    QString m_subtopic;
};

// The export subsystem's command: "Dışa Aktar ..." (DisaAktar1). The export
// runs on a thread of its own over a connection of its own; a progress
// dialog names the page being written and cancels on "İptal".
class ExportController : public QObject {
    Q_OBJECT
public:
    ExportController(data::BookTable* table, QWidget* window);
    ~ExportController() override;

    void DisaAktarClick();
    // Starts an export of the open book in the background.
    void start(const Options& options);
    bool running() const { return m_thread != nullptr; }
    QProgressDialog* progressDialog() const { return m_progressDialog; }
    // Asks a running export to stop; the target stays as it was.
    void cancel();

Q_SIGNALS:
    // The export ended: written, failed or cancelled; the text says which.
    void finished(bool written, const QString& message);

private:
    void poll();
    void done();
    void rememberChoices(const Options& options) const;
    Options rememberedChoices() const;

    data::BookTable* m_table;
    QWidget* m_window;
    QThread* m_thread = nullptr;
    QTimer* m_timer = nullptr;
    QPointer<QProgressDialog> m_progressDialog;
    std::unique_ptr<Progress> m_progress;
    std::mutex m_mutex;
    QString m_currentPage; // guarded by m_mutex
    QString m_error;       // guarded by m_mutex
    bool m_cancelled = false;
    bool m_ok = false;
    Options m_options;
};

} // namespace bookexport
