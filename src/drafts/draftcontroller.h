#pragma once

#include "data/booktable.h"
#include "data/datasource.h"
#include "data/draftstore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace bound {
class DBRichEdit;
} // namespace bound

// Keeps the unsaved content of the page being edited in the book's draft
// store: written once typing pauses and when the editor loses the focus,
// by a thread of its own, and removed when the edit ends (a post, a "Hayır"
// at the save question, a change thrown away). At the opening of a book
// that has drafts left (the program did not end normally), it offers them
// page by page: restore into the editor, show beside the stored page, or
// discard.
class DraftController : public QObject {
    Q_OBJECT
public:
    // showPage makes the page with the bookmark the one shown, as a click on
    // its node in the tree does.
    using ShowPage = std::function<void(data::Bookmark)>;
    DraftController(data::BookTable* table, bound::DBRichEdit* editor, ShowPage showPage,
                    QWidget* window);
    ~DraftController() override;

    // The book was opened, closed or replaced: the store follows it, and
    // drafts found are offered once the event loop runs.
    void bookChanged();
    // Writes the draft of the page being edited now, when it changed since
    // the last write.
    void saveNow();
    // Waits until every draft handed to the writer is on disk.
    void flush();
    // How a page in the deleted pages comes back to its topic (as
    // "Silinenler" does it); returns the page's new bookmark.
    using RestoreDeleted = std::function<data::Bookmark(qint64 deletedId)>;
    void setRestoreDeleted(RestoreDeleted restore) { m_restoreDeleted = std::move(restore); }

    // How long typing must pause before a draft is written.
    static int pauseMs();
    static void setPauseMsForTests(int ms);

private:
    void contentChanged();
    void stateChanged();
    void editStarting();
    void focusChanged(QWidget* old, QWidget* now);
    void offerDrafts();
    void reportWriteErrors();
    void restoreWithoutPage(const data::Draft& draft);
    QString freeName(const QString& konu, const QString& altkonu) const;

    QPointer<data::BookTable> m_table;
    QPointer<bound::DBRichEdit> m_editor;
    ShowPage m_showPage;
    RestoreDeleted m_restoreDeleted;
    QWidget* m_window;
    std::unique_ptr<data::DraftWriter> m_writer;
    bool m_storeOpen = false;
    data::DataSource* m_source;
    data::DataLink m_link{QStringLiteral("Aciklama")};
    QTimer m_pause;

    data::Bookmark m_editing = 0; // the page being edited, 0 for none
    QByteArray m_base;            // its digest as stored when the edit began
    data::Bookmark m_baseOf = 0;
    bool m_changed = false;       // typed since the last draft was written
    QList<data::Draft> m_offered; // drafts found at opening, not yet settled
    bool m_offering = false;
    bool m_errorReported = false;
};
