/*
 * Lets the user export the open book from the window while the program stays usable. The menu
 * command fills a dialog with the current page's names and the choices of the last time, and
 * start() then runs exportBook() on a thread of its own. The worker passes the page name and the
 * error text back under m_mutex and the counts through the atomics of Progress; a timer on the
 * window's side polls them for the progress dialog. When the thread finishes, done() clears
 * everything up and reports the result with the finished signal.
 */
#include "export/exportcontroller.h"

#include "data/booktable.h"
#include "platform/commands.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"
#include "platform/programpaths.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace bookexport {

namespace {

const QString section = QStringLiteral("DisaAktar");

// The path with the format's extension in place of another format's (or
// added when it has none of them).
QString withExtension(QString path, Format format) {
    // An empty field stays empty; otherwise choosing a format would fill it with a bare extension.
    if (path.isEmpty())
        return path;
    // Only the extension of a known format is taken off. Changing to odt turns "kitap.pdf" into
    // "kitap.odt" (three letters and the dot are cut), while "rapor.v2" keeps its ending and
    // becomes "rapor.v2.odt".
    const QString suffix = QFileInfo(path).suffix();
    for (Format f : formats()) {
        if (suffix.compare(formatName(f), Qt::CaseInsensitive) == 0) {
            path.chop(suffix.size() + 1);
            break;
        }
    }
    // A folder takes the name as it is.
    if (writesFolder(format))
        return path;
    return path + QLatin1Char('.') + formatName(format);
}

} // namespace

// The two names are those of the page open in the window, and either may be empty. They label the
// choices here and are what options() hands out as the scope.
DisaAktarDlg::DisaAktarDlg(const QString& topic, const QString& subtopic, QWidget* parent)
    : QDialog(parent), m_topic(topic), m_subtopic(subtopic) {
    setObjectName(QStringLiteral("DisaAktarDlg"));
    setWindowTitle(QStringLiteral("Dışa Aktar"));
    auto* layout = new QVBoxLayout(this);

    auto* what = new QGroupBox(QStringLiteral("Ne aktarılsın"), this);
    auto* whatLayout = new QVBoxLayout(what);
    RbKitap = new QRadioButton(QStringLiteral("Kitabın tamamı"), what);
    RbKitap->setObjectName(QStringLiteral("RbKitap"));
    RbKonu = new QRadioButton(topic.isEmpty() ? QStringLiteral("Bu konu")
                                              : QStringLiteral("Bu konu: %1").arg(topic),
                              what);
    RbKonu->setObjectName(QStringLiteral("RbKonu"));
    RbSayfa = new QRadioButton(subtopic.isEmpty()
                                   ? QStringLiteral("Bu sayfa")
                                   : QStringLiteral("Bu sayfa: %1 / %2").arg(topic, subtopic),
                               what);
    RbSayfa->setObjectName(QStringLiteral("RbSayfa"));
    // A choice whose name is missing cannot be picked; setOptions() relies on this state when it
    // restores a remembered scope.
    RbKonu->setEnabled(!topic.isEmpty());
    RbSayfa->setEnabled(!subtopic.isEmpty());
    RbKitap->setChecked(true);
    whatLayout->addWidget(RbKitap);
    whatLayout->addWidget(RbKonu);
    whatLayout->addWidget(RbSayfa);
    layout->addWidget(what);

    auto* form = new QFormLayout;
    CbBicim = new QComboBox(this);
    CbBicim->setObjectName(QStringLiteral("CbBicim"));
    // The format itself is stored with each entry, so options() and setOptions() do not depend on
    // an entry's position, which shifts when an unsupported format is left out.
    for (Format format : formats())
        if (formatSupported(format))
            CbBicim->addItem(formatTitle(format), int(format));
    form->addRow(QStringLiteral("&Biçim:"), CbBicim);
    auto* targetRow = new QHBoxLayout;
    EdHedef = new QLineEdit(this);
    EdHedef->setObjectName(QStringLiteral("EdHedef"));
    auto* browseButton = new QPushButton(QStringLiteral("Gözat ..."), this);
    browseButton->setObjectName(QStringLiteral("BtnGozat"));
    targetRow->addWidget(EdHedef, 1);
    targetRow->addWidget(browseButton);
    form->addRow(QStringLiteral("&Hedef dosya:"), targetRow);
    layout->addLayout(form);
    CbGizli = new QCheckBox(QStringLiteral("&Gizli metni de aktar"), this);
    CbGizli->setObjectName(QStringLiteral("CbGizli"));
    layout->addWidget(CbGizli);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(QStringLiteral("Dışa &Aktar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnTamam"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Vazgeç"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnIptal"));
    layout->addWidget(buttons);
    // Goes to the dialog's own accept(), which checks the target and may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this,
            platform::guarded(this, &DisaAktarDlg::accept));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this,
            platform::guarded(this, &DisaAktarDlg::browse));
    connect(CbBicim, &QComboBox::currentIndexChanged, this,
            platform::guarded(this, &DisaAktarDlg::formatChanged));
}

// Reads the choices from the widgets as they stand. `replace` keeps its default of false, since
// the dialog does not decide it here; DisaAktarClick sets it after the dialog was accepted.
Options DisaAktarDlg::options() const {
    Options options;
    options.format = Format(CbBicim->currentData().toInt());
    options.target = EdHedef->text().trimmed();
    options.includeHidden = CbGizli->isChecked();
    if (RbSayfa->isChecked())
        options.scope = {Scope::Page, m_topic, m_subtopic};
    else if (RbKonu->isChecked())
        options.scope = {Scope::Topic, m_topic, QString()};
    return options;
}

// Puts earlier choices into the widgets. Only the kind of scope is used, not its names: "this
// page" always means the page the dialog was opened for. A kind that is not available now falls
// back to the whole book.
void DisaAktarDlg::setOptions(const Options& options) {
    // The format is set before the target on purpose. Changing the box's entry runs
    // formatChanged(), which rewrites the target field; the text set afterwards then stands as it
    // was given.
    const int at = CbBicim->findData(int(options.format));
    if (at >= 0)
        CbBicim->setCurrentIndex(at);
    EdHedef->setText(options.target);
    CbGizli->setChecked(options.includeHidden);
    if (options.scope.kind == Scope::Page && RbSayfa->isEnabled())
        RbSayfa->setChecked(true);
    else if (options.scope.kind == Scope::Topic && RbKonu->isEnabled())
        RbKonu->setChecked(true);
    else
        RbKitap->setChecked(true);
}

// Keeps the target's extension in step with the format when another one is picked.
void DisaAktarDlg::formatChanged() {
    EdHedef->setText(withExtension(EdHedef->text().trimmed(), options().format));
}

// Asks for the target with a save dialog, also for a folder, because the folder need not exist
// yet. Whether something is already there is asked again in accept(), as the name can be typed in
// the field as well.
void DisaAktarDlg::browse() {
    const Format format = options().format;
    QFileDialog dialog(this, QStringLiteral("Dışa aktarılacak dosya"));
    dialog.setObjectName(QStringLiteral("DisaAktarDosya"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (writesFolder(format)) {
        // The name given is the folder the export makes.
        dialog.setWindowTitle(QStringLiteral("Dışa aktarılacak klasör"));
    } else {
        dialog.setDefaultSuffix(formatName(format));
        platform::setWindowsFilter(&dialog, QStringLiteral("%1 (*.%2)|*.%2|Tüm dosyalar (*.*)|*")
                                                .arg(formatTitle(format), formatName(format)));
    }
    const QFileInfo current(EdHedef->text().trimmed());
    // The trimmed text is tested because an empty path would otherwise resolve to the current
    // folder.
    if (!EdHedef->text().trimmed().isEmpty()) {
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    const QString chosen = platform::runFileDialog(&dialog);
    // Nothing is chosen when the file dialog was cancelled, and the field then keeps its text.
    if (!chosen.isEmpty())
        EdHedef->setText(chosen);
}

// Each early return leaves the dialog open with its entries, so the user can correct them.
// QDialog::accept() is reached only with a target that is given, fits the format and is new or
// confirmed for replacement.
void DisaAktarDlg::accept() {
    const Options chosen = options();
    if (chosen.target.isEmpty()) {
        platform::messageDlg(QStringLiteral("Hedef dosyayı seçin."), platform::MsgDlgType::Warning,
                             platform::mbOK);
        return;
    }
    // A folder in place of a file is refused outright, before the question below could offer to
    // replace it. For the folder format an existing folder goes on to that question.
    if (QFileInfo(chosen.target).isDir() && !writesFolder(chosen.format)) {
        platform::messageDlg(QStringLiteral("%1 bir klasör; bir dosya adı verin.")
                                 .arg(QDir::toNativeSeparators(chosen.target)),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    if (QFileInfo::exists(chosen.target) &&
        platform::messageDlg(QStringLiteral("%1 zaten var. Yerine yazılsın mı?")
                                 .arg(QDir::toNativeSeparators(chosen.target)),
                             platform::MsgDlgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return;
    QDialog::accept();
}

// The window is the parent, so it deletes the controller, and with it a running export is ended.
// The table is only borrowed.
ExportController::ExportController(data::BookTable* table, QWidget* window)
    : QObject(window), m_table(table), m_window(window) {
    setObjectName(QStringLiteral("ExportController"));
    QAction* command = platform::makeCommand(
        this, {"DisaAktar1",
               "Dışa Aktar ...",
               {},
               -1,
               "Kitabı, konuyu ya da sayfayı başka bir biçimde (PDF, ODT, HTML ...) kaydet"});
    connect(command, &QAction::triggered, this,
            platform::guarded(this, &ExportController::DisaAktarClick));
}

// The worker's code uses this object's members, so it must be over before they are destroyed. The
// cancel flag asks the export to stop, and wait() blocks until exportBook() has returned.
ExportController::~ExportController() {
    if (m_thread) {
        m_progress->cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void ExportController::DisaAktarClick() {
    // Errors raised here are thrown, not shown: the command is connected through
    // platform::guarded.
    if (!m_table->active())
        throw platform::Error(QStringLiteral("Açık bir kitap yok."));
    if (running())
        throw platform::Error(QStringLiteral("Bir dışa aktarma sürüyor."));
    QString topic;
    QString subtopic;
    // Without a current record both names stay empty, and the dialog then offers only the whole
    // book.
    if (m_table->recNo() > 0) {
        topic = m_table->fieldText(QStringLiteral("Konu"));
        subtopic = m_table->fieldText(QStringLiteral("Altkonu"));
    }
    DisaAktarDlg dialog(topic, subtopic, m_window);
    dialog.setOptions(rememberedChoices());
    if (dialog.exec() != QDialog::Accepted)
        return;
    Options options = dialog.options();
    options.replace = true; // the dialog asked
    // Stored once the dialog is accepted, before the export runs, so the choices are kept even if
    // it fails or is cancelled.
    rememberChoices(options);
    start(options);
}

// Starts the worker and returns at once; the result arrives in done(). It checks running() itself
// because the dialog ran an event loop since the check in DisaAktarClick.
void ExportController::start(const Options& options) {
    if (running())
        throw platform::Error(QStringLiteral("Bir dışa aktarma sürüyor."));
    m_options = options;
    // What the worker needs from the table is copied here, on the window's thread. The worker
    // opens the book from this copy and never touches m_table.
    Source source{m_table->fileName(), m_table->password(), m_table->derivedKey()};
    m_progress = std::make_unique<Progress>();
    // Runs on the worker before each page, while poll() may be reading the same string, hence the
    // lock.
    m_progress->onPage = [this](const QString& konu, const QString& altkonu) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_currentPage = konu + QStringLiteral(" / ") + altkonu;
    };
    // The results of the previous run are cleared before the thread starts; done() decides by them
    // what to report.
    m_error.clear();
    m_cancelled = false;
    m_ok = false;
    Progress* progress = m_progress.get();
    // Source and options are captured by value, as the caller's objects are gone long before the
    // thread ends. `progress` is a plain pointer into m_progress, which therefore must not be
    // reset until the thread is over.
    m_thread = QThread::create([this, source, options, progress] {
        try {
            exportBook(source, options, progress);
            m_ok = true;
        } catch (const Cancelled&) {
            // Cancelled is not an error text but a state of its own, so that done() can report it
            // without an error box. If none of the flags is set, m_error says why the export
            // failed.
            m_cancelled = true;
        } catch (const platform::Error& error) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = error.text();
        } catch (const std::exception& error) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = QString::fromLocal8Bit(error.what());
        }
    });
    // A range of 0 to 0 shows a busy bar until poll() learns the number of pages.
    m_progressDialog = new QProgressDialog(QStringLiteral("Dışa aktarılıyor ..."),
                                           QStringLiteral("İptal"), 0, 0, m_window);
    m_progressDialog->setObjectName(QStringLiteral("DisaAktarIlerleme"));
    m_progressDialog->setWindowTitle(QStringLiteral("Dışa Aktar"));
    m_progressDialog->setMinimumDuration(300);
    // Neither closing nor resetting by itself is wanted: the dialog belongs to the run and goes
    // away in done().
    m_progressDialog->setAutoClose(false);
    m_progressDialog->setAutoReset(false);
    connect(m_progressDialog, &QProgressDialog::canceled, this, &ExportController::cancel);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, platform::guarded(this, &ExportController::poll));
    // The signal comes from the worker while this object lives on the window's thread, so done()
    // is queued and runs there, where widgets may be touched.
    connect(m_thread, &QThread::finished, this, platform::guarded(this, &ExportController::done));
    m_timer->start();
    m_thread->start(QThread::LowPriority);
}

// Only sets the flag; the dialog and the thread are cleared up in done() once the worker has
// noticed it. Called without a run, it does nothing.
void ExportController::cancel() {
    if (m_progress)
        m_progress->cancel = true;
}

// Brings the progress dialog up to date every 100 ms. The worker never touches a widget; this
// reads what it has left behind.
void ExportController::poll() {
    if (!m_progressDialog || !m_progress)
        return;
    QString page;
    {
        // Held just long enough to copy the name, so the worker is not kept waiting while the
        // label is redrawn.
        std::lock_guard<std::mutex> lock(m_mutex);
        page = m_currentPage;
    }
    const int total = m_progress->total;
    const int done = m_progress->done;
    if (total > 0 && m_progressDialog->maximum() != total)
        m_progressDialog->setMaximum(total);
    // The bar stops one short of its end, since writing the last page does not yet mean the target
    // is complete: with 40 of 40 done it shows 39. While the total is still 0 the value stays 0.
    m_progressDialog->setValue(qMin(done, qMax(total, 1) - 1));
    // The page's name is filled in last, because a title containing "%2" would otherwise be taken
    // for a place to fill.
    if (!page.isEmpty())
        m_progressDialog->setLabelText(
            QStringLiteral("Yazılan sayfa (%1 / %2):\n%3").arg(done + 1).arg(total).arg(page));
}

// Ends a run on the window's thread, whatever its outcome. The timer goes first, so that no poll()
// meets a half cleared state, and the pointers are cleared so that a new export can start.
void ExportController::done() {
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
    // Deleted later and not at once, as this runs in answer to the thread's own signal.
    m_thread->deleteLater();
    m_thread = nullptr;
    if (m_progressDialog)
        m_progressDialog->deleteLater();
    m_progressDialog = nullptr;
    QString message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        message = m_error;
    }
    if (m_ok)
        message = QStringLiteral("%1 yazıldı.").arg(QDir::toNativeSeparators(m_options.target));
    else if (m_cancelled)
        message = QStringLiteral("Dışa aktarma iptal edildi; %1 yazılmadı.")
                      .arg(QDir::toNativeSeparators(m_options.target));
    // The outcome and the message are held in locals, since the error box below runs an event loop
    // in which the members could change.
    const bool ok = m_ok;
    m_progress.reset();
    // Only a real failure gets a box. Success and a cancel are left to whoever listens to
    // finished, which is emitted in all three cases.
    if (!ok && !m_cancelled)
        platform::messageDlg(message, platform::MsgDlgType::Error, platform::mbOK);
    Q_EMIT finished(ok, message);
}

// Saves the format by its short name, the kind of scope as a number, the target and the hidden
// text choice. The names of the topic and page are not saved, as they depend on where the user is
// next time.
void ExportController::rememberChoices(const Options& options) const {
    const QString ini = IniFileName();
    if (ini.isEmpty())
        return;
    try {
        platform::writePrivateProfileString(section, QStringLiteral("Bicim"),
                                            formatName(options.format), ini);
        platform::writePrivateProfileString(section, QStringLiteral("Kapsam"),
                                            QString::number(int(options.scope.kind)), ini);
        platform::writePrivateProfileString(section, QStringLiteral("Hedef"), options.target, ini);
        platform::writePrivateProfileString(
            section, QStringLiteral("Gizli"),
            options.includeHidden ? QStringLiteral("1") : QStringLiteral("0"), ini);
    } catch (const platform::Error&) {
        // Remembering the choices is a convenience; the export goes on.
    }
}

// Reads the choices back, treating the file as something a user may have edited: a missing or
// unusable value leaves the default, which is the whole book as PDF without hidden text.
Options ExportController::rememberedChoices() const {
    Options options;
    const QString ini = IniFileName();
    if (ini.isEmpty())
        return options;
    Format format = Format::Pdf;
    // The name is read into a local first, so an unknown or unsupported format leaves the default
    // in `options` alone.
    if (formatFromName(
            platform::getPrivateProfileString(section, QStringLiteral("Bicim"), QString(), ini),
            &format) &&
        formatSupported(format))
        options.format = format;
    const int kind = platform::getPrivateProfileInt(section, QStringLiteral("Kapsam"), 0, ini);
    // The range is checked before the cast; a stored 7, for example, would be no valid kind and is
    // ignored.
    if (kind >= Scope::Book && kind <= Scope::Page)
        options.scope.kind = Scope::Kind(kind);
    options.target =
        platform::getPrivateProfileString(section, QStringLiteral("Hedef"), QString(), ini);
    options.includeHidden =
        platform::getPrivateProfileInt(section, QStringLiteral("Gizli"), 0, ini) != 0;
    return options;
}

} // namespace bookexport
