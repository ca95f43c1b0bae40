#include "import/importoffer.h"

#include "import/jetheader.h"
#include "import/jetimport.h"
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

} // namespace

OfferResult offerConversion(const QString& fileName, const QString& password, QWidget* parent) {
    const JetKind kind = jetKind(fileName);
    if (kind == JetKind::NotJet)
        return OfferResult::NotJet;
    if (kind != JetKind::Jet4) {
        try {
            readJetHeader(fileName);
        } catch (const platform::Error& error) {
            platform::messageDlg(error.text(), platform::MsgDlgType::Error, platform::mbOK);
        }
        return OfferResult::Failed;
    }
    if (platform::messageDlg(offerText(fileName), platform::MsgDlgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return OfferResult::Declined;
    try {
        ImportSummary summary;
        {
            Progress progress(parent);
            summary = convertJetBookInPlace(fileName, password, [&](qint64 done, qint64 total) {
                return progress.update(done, total);
            });
        }
        platform::messageDlg(
            QStringLiteral("Kitap yeni biçime dönüştürüldü.\n\n%1").arg(summary.text()),
            platform::MsgDlgType::Information, platform::mbOK);
        return OfferResult::Converted;
    } catch (const ImportCancelled& cancelled) {
        platform::messageDlg(cancelled.text(), platform::MsgDlgType::Information, platform::mbOK);
    } catch (const platform::Error& error) {
        platform::messageDlg(error.text(), platform::MsgDlgType::Error, platform::mbOK);
    }
    return OfferResult::Failed;
}

} // namespace import
