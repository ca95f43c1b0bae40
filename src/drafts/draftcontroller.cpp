// Drafts of the page being edited: written off the typing path once typing
// pauses, removed when the edit ends, offered again after a crash.

#include "drafts/draftcontroller.h"

#include "bound/dbrichedit.h"
#include "data/pagehistory.h"
#include "drafts/draftoffer.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "richedit/pagecompare.h"
#include "rtf/rtf.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace {

int& pauseSetting() {
    static int ms = 2000;
    return ms;
}

} // namespace

int DraftController::pauseMs() {
    return pauseSetting();
}

void DraftController::setPauseMsForTests(int ms) {
    pauseSetting() = ms;
}

DraftController::DraftController(data::BookTable* table, bound::DBRichEdit* editor,
                                 ShowPage showPage, QWidget* window)
    : QObject(window), m_table(table), m_editor(editor), m_showPage(std::move(showPage)),
      m_window(window), m_writer(std::make_unique<data::DraftWriter>()),
      m_source(new data::DataSource(table, this)) {
    setObjectName(QStringLiteral("DraftController"));
    using platform::guarded;
    m_link.setDataSource(m_source);
    m_link.onStateChanged = guarded(this, &DraftController::stateChanged);
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, guarded(this, &DraftController::saveNow));
    connect(table, &data::BookTable::beforeEdit, this,
            guarded(this, &DraftController::editStarting));
    connect(editor, &QTextEdit::textChanged, this, guarded(this, &DraftController::contentChanged));
    connect(qApp, &QApplication::focusChanged, this, guarded(this, &DraftController::focusChanged));
}

// What is waiting is written before the program goes on to end.
DraftController::~DraftController() = default;

void DraftController::flush() {
    m_writer->flush();
}

void DraftController::bookChanged() {
    m_pause.stop();
    m_editing = 0;
    m_baseOf = 0;
    m_changed = false;
    m_offered.clear();
    if (m_storeOpen) {
        m_storeOpen = false;
        m_writer->close();
    }
    m_errorReported = false;
    // A book that cannot be changed has no edits to keep.
    if (!m_table || !m_table->active() || !m_table->canModify())
        return;
    QString aside;
    QList<data::Draft> drafts;
    try {
        drafts = m_writer->open(data::DraftStore::pathFor(m_table->fileName()),
                                data::draftKey(*m_table), &aside);
        m_storeOpen = true;
    } catch (const platform::Error& error) {
        // The book opens all the same; only its drafts are not kept.
        platform::messageDlg(
            QStringLiteral("Taslak deposu açılamadı; bu kitabın kaydedilmemiş değişiklikleri "
                           "taslak olarak saklanamayacak (%1).")
                .arg(error.text()),
            platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    if (!aside.isEmpty())
        platform::messageDlg(
            QStringLiteral("Taslak deposu bozuk olduğu için okunamadı; bir kenara ayrıldı ve "
                           "yenisi açıldı. Eski depo: %1")
                .arg(aside),
            platform::MsgDlgType::Warning, platform::mbOK);
    if (drafts.isEmpty())
        return;
    m_offered = drafts;
    QTimer::singleShot(0, this, platform::guarded(this, &DraftController::offerDrafts));
}

void DraftController::editStarting() {
    // The table has read the page: this is the version the edit starts from.
    m_baseOf = m_table->bookmark();
    m_base = data::pageDigest(m_table->fieldText(QStringLiteral("Konu")),
                              m_table->fieldText(QStringLiteral("Altkonu")),
                              m_table->fieldValue(QStringLiteral("Aciklama")).toByteArray());
}

void DraftController::stateChanged() {
    if (!m_table)
        return;
    if (m_table->state() == data::TableState::Edit) {
        if (m_editing == 0)
            m_editing = m_table->bookmark();
        return;
    }
    if (m_editing == 0)
        return;
    // The edit ended: stored, or thrown away on purpose. A closed book keeps
    // its draft: closing without the save question is no choice of the user.
    const data::Bookmark ended = std::exchange(m_editing, 0);
    m_pause.stop();
    m_changed = false;
    if (m_storeOpen && m_table->state() == data::TableState::Browse)
        m_writer->remove(ended);
    // Drafts still to settle come up again once the restored one is done.
    if (!m_offered.isEmpty() && !m_offering && m_table->active())
        QTimer::singleShot(0, this, platform::guarded(this, &DraftController::offerDrafts));
}

void DraftController::contentChanged() {
    if (!m_table || m_table->state() != data::TableState::Edit)
        return;
    m_changed = true;
    m_pause.start(pauseMs());
}

void DraftController::focusChanged(QWidget* old, QWidget*) {
    if (!old || !m_editor || (old != m_editor && !m_editor->isAncestorOf(old)))
        return;
    saveNow();
}

void DraftController::saveNow() {
    m_pause.stop();
    reportWriteErrors();
    if (!m_changed || !m_storeOpen || !m_table || !m_editor ||
        m_table->state() != data::TableState::Edit || m_table->bookmark() == 0)
        return;
    data::Draft draft;
    draft.page = m_table->bookmark();
    draft.konu = m_table->fieldText(QStringLiteral("Konu"));
    draft.altkonu = m_table->fieldText(QStringLiteral("Altkonu"));
    // The snapshot is taken here, on the editor's thread; the writer's
    // thread encrypts and writes it.
    draft.body = rtf::write(m_editor->document());
    draft.base = m_baseOf == draft.page ? m_base : QByteArray();
    draft.saved = QDateTime::currentDateTime();
    m_changed = false;
    m_writer->write(std::move(draft));
}

void DraftController::reportWriteErrors() {
    const QString error = m_writer->takeError();
    if (error.isEmpty() || m_errorReported)
        return;
    // Said once per book: typing goes on, and the page can still be stored.
    m_errorReported = true;
    platform::messageDlg(
        QStringLiteral("Taslak yazılamadı; kaydedilmemiş değişiklikler şu an güvence altında "
                       "değil. Sayfayı kaydetmeniz önerilir (%1).")
            .arg(error),
        platform::MsgDlgType::Warning, platform::mbOK);
}

// The draft's page was deleted since. From the deleted pages it comes back
// to its topic, with the draft in the editor as an edit not yet stored;
// deleted for good, the draft is stored as a new page of its topic (the
// topic comes back with it) under the page's name. The draft leaves the
// store only once its text is kept elsewhere: should a step fail, it stays.
void DraftController::restoreWithoutPage(const data::Draft& draft) {
    qint64 deleted = 0;
    if (data::history::hasTables(m_table->connection()))
        for (const auto& page : data::history::deletedPages(m_table->connection()))
            if (page.page == draft.page) {
                deleted = page.id; // the newest, when deleted more than once
                break;
            }
    if (deleted != 0 && m_restoreDeleted) {
        const data::Bookmark back = m_restoreDeleted(deleted);
        m_showPage(back);
        if (!m_table || m_table->bookmark() != back || m_table->isEditing())
            throw platform::Error(QStringLiteral("Taslağın sayfası açılamadı."));
        m_table->edit();
        m_table->setFieldValue(QStringLiteral("Aciklama"), draft.body);
        // Kept at once as the draft of the page as it now is, before the
        // old one goes.
        m_changed = true;
        saveNow();
        if (back != draft.page)
            m_writer->remove(draft.page);
        return;
    }
    const QString name = freeName(draft.konu, draft.altkonu);
    m_table->insert();
    m_table->setFieldValue(QStringLiteral("Konu"), draft.konu);
    m_table->setFieldValue(QStringLiteral("Altkonu"), name);
    m_table->setFieldValue(QStringLiteral("Aciklama"), draft.body);
    // Should this store fail, the new page stays pending with the text.
    m_table->post();
    const data::Bookmark stored = m_table->bookmark();
    m_writer->remove(draft.page);
    m_showPage(stored);
    platform::messageDlg(QStringLiteral("Taslağın sayfası kalıcı olarak silinmişti; taslak "
                                        "\"%1 / %2\" adıyla yeni bir sayfa olarak kaydedildi.")
                             .arg(draft.konu, name),
                         platform::MsgDlgType::Information, platform::mbOK);
}

// The page's name in its topic, with " (2)", " (3)" ... while the topic has a
// page of that name, shortened so that it stays within the name limit.
QString DraftController::freeName(const QString& konu, const QString& altkonu) const {
    for (int n = 1;; ++n) {
        const QString number = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        QString base = altkonu.left(data::BookTable::NameLimit - int(number.size()));
        // A cut never leaves half of a surrogate pair.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        if (m_table->find(konu, base + number) == 0)
            return base + number;
    }
}

void DraftController::offerDrafts() {
    if (m_offering || m_offered.isEmpty() || !m_table || !m_table->active())
        return;
    // One page at a time is edited: while the restored one is, the rest wait.
    if (m_table->isEditing())
        return;
    QList<DraftOfferDialog::Entry> entries;
    for (const data::Draft& draft : std::as_const(m_offered)) {
        DraftOfferDialog::Entry entry;
        entry.draft = draft;
        try {
            entry.stored = data::readStoredPage(*m_table, draft.page);
        } catch (const platform::Error&) {
            entry.stored = data::StoredPage{};
        }
        entry.changed = entry.stored.found && !draft.base.isEmpty() &&
                        data::pageDigest(entry.stored.konu, entry.stored.altkonu,
                                         entry.stored.page) != draft.base;
        entries.append(entry);
    }
    DraftOfferDialog dialog(entries, m_window);
    const auto settle = [this](data::Bookmark page) {
        m_offered.erase(std::remove_if(m_offered.begin(), m_offered.end(),
                                       [page](const data::Draft& d) { return d.page == page; }),
                        m_offered.end());
    };
    dialog.showBeside = [this](const DraftOfferDialog::Entry& entry) {
        richedit::comparePages(
            m_window, QStringLiteral("Taslak ve kaydedilmiş sayfa"),
            entry.stored.found ? QStringLiteral("Kaydedilmiş sayfa")
                               : QStringLiteral("Sayfa artık kitapta yok"),
            entry.stored.page,
            QStringLiteral("Taslak (%1)")
                .arg(QLocale(QLocale::Turkish).toString(entry.draft.saved, QLocale::ShortFormat)),
            entry.draft.body);
    };
    dialog.discard = [this, settle](const DraftOfferDialog::Entry& entry) {
        if (platform::messageDlg(QStringLiteral("\"%1 / %2\" sayfasının taslağı atılsın mı?")
                                     .arg(entry.draft.konu, entry.draft.altkonu),
                                 platform::MsgDlgType::Confirmation,
                                 platform::mbYes | platform::mbNo) != platform::mbYes)
            return false;
        m_writer->remove(entry.draft.page);
        settle(entry.draft.page);
        return true;
    };
    dialog.restore = [this, settle](const DraftOfferDialog::Entry& entry) {
        if (!entry.stored.found) {
            restoreWithoutPage(entry.draft);
            settle(entry.draft.page);
            return true;
        }
        if (entry.changed &&
            platform::messageDlg(
                QStringLiteral("Bu sayfa, taslak yazıldıktan sonra başka bir kopya tarafından "
                               "değiştirilmiş. Taslak geri yüklenip kaydedilirse o "
                               "değişikliklerin yerini alır. Taslak yine de geri yüklensin mi?"),
                platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo) != platform::mbYes)
            return false;
        m_showPage(entry.draft.page);
        if (!m_table || m_table->bookmark() != entry.draft.page || m_table->isEditing())
            throw platform::Error(QStringLiteral("Taslağın sayfası açılamadı."));
        settle(entry.draft.page);
        // An edit not yet stored, as if typed: "Kaydet" stores it, "Hayır"
        // at the save question throws it away.
        m_table->edit();
        m_table->setFieldValue(QStringLiteral("Aciklama"), entry.draft.body);
        // Kept at once against the version of the page now stored.
        m_changed = true;
        saveNow();
        return true;
    };
    m_offering = true;
    const auto done = qScopeGuard([this] { m_offering = false; });
    dialog.exec();
    // Drafts left on "Kapat" stay in the store for the next opening.
    if (dialog.result() == QDialog::Rejected)
        m_offered.clear();
    // A draft stored as a page of its own leaves no edit to wait for: the
    // rest come up again at once.
    else if (!m_offered.isEmpty() && m_table && !m_table->isEditing())
        QTimer::singleShot(0, this, platform::guarded(this, &DraftController::offerDrafts));
}
