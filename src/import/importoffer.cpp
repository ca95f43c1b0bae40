#include "import/importoffer.h"

#include "import/jetheader.h"
#include "import/jetimport.h"
#include "import/newpassword.h"
#include "platform/error.h"
#include "platform/messagedlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace import {
namespace {

// Shows the conversion's progress; its "İptal" cancels.
class Progress {
public:
    explicit Progress(QWidget* parent)
        : m_dialog(QStringLiteral("Kitap yeni biçime dönüştürülüyor..."), QStringLiteral("İptal"),
                   0, 100, parent) {
        m_dialog.setObjectName(QStringLiteral("ImportProgress"));
        m_dialog.setWindowTitle(QApplication::applicationDisplayName());
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
    }
    bool update(qint64 done, qint64 total) {
        // The dialog counts in int: show per cent.
        const int value = total > 0 ? int(done * 100 / total) : 0;
        if (value != m_dialog.value())
            m_dialog.setValue(value);
        QApplication::processEvents();
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

QString offerText(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    return QStringLiteral(
               "%1 programın eski sürümünün biçiminde (Access/Jet veritabanı) bir kitap. Bu "
               "sürüm kitabı açmadan önce yeni biçime dönüştürmeli.\n\nKitap şimdi dönüştürülsün "
               "mü? Eski dosya silinmez, %2 adıyla saklanır.")
        .arg(name, QFileInfo(backupName(fileName)).fileName());
}

void showError(const platform::Error& error) {
    platform::messageDlg(error.text(), platform::MsgDlgType::Error, platform::mbOK);
}

// The password for a new book made from an old book without one, when the
// setting gives none either: asked for and kept. Empty when the setting's
// password serves (or the old book has one, which the conversion checks).
// Raises ImportCancelled when the user gives up.
QString newPassword(const QString& fileName, const QString& password, QWidget* parent,
                    const KeepPassword& keep) {
    if (!password.isEmpty() || !readJetHeader(fileName).password.isEmpty())
        return QString();
    const QString chosen = askNewBookPassword(parent);
    if (chosen.isEmpty())
        throw ImportCancelled();
    keep(chosen);
    return chosen;
}

} // namespace

OfferResult offerConversion(const QString& fileName, QString& password, QWidget* parent,
                            const KeepPassword& keep) {
    const JetKind kind = jetKind(fileName);
    if (kind == JetKind::NotJet)
        return OfferResult::NotJet;
    if (kind != JetKind::Jet4) {
        try {
            readJetHeader(fileName);
        } catch (const platform::Error& error) {
            showError(error);
        }
        return OfferResult::Failed;
    }
    if (platform::messageDlg(offerText(fileName), platform::MsgDlgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return OfferResult::Declined;
    QString chosen;
    try {
        chosen = newPassword(fileName, password, parent, keep);
    } catch (const ImportCancelled&) {
        return OfferResult::Declined;
    } catch (const platform::Error& error) {
        showError(error);
        return OfferResult::Failed;
    }
    const QString used = chosen.isEmpty() ? password : chosen;
    try {
        ImportSummary summary;
        {
            Progress progress(parent);
            summary = convertJetBookInPlace(fileName, used, [&](qint64 done, qint64 total) {
                return progress.update(done, total);
            });
        }
        password = used;
        platform::messageDlg(
            QStringLiteral("Kitap yeni biçime dönüştürüldü.\n\n%1").arg(summary.text()),
            platform::MsgDlgType::Information, platform::mbOK);
        return OfferResult::Converted;
    } catch (const ImportCancelled& cancelled) {
        platform::messageDlg(cancelled.text(), platform::MsgDlgType::Information, platform::mbOK);
    } catch (const platform::Error& error) {
        showError(error);
    }
    // Nothing was converted: the setting gets its old value back. Should
    // that fail, the setting holds a password the old book (which has none)
    // accepts, and the next conversion uses it.
    if (!chosen.isEmpty()) {
        try {
            keep(password);
        } catch (const platform::Error&) {
        }
    }
    return OfferResult::Failed;
}

} // namespace import
