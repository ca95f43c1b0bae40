#include "bound/dbrichedit.h"

#include "platform/guard.h"
#include "rtf/rtf.h"

namespace bound {

DBRichEdit::DBRichEdit(QWidget* parent) : richedit::RichEdit(parent) {
    m_link.onRecordChanged = [this] { loadField(); };
    m_link.onUpdateData = [this] { updateData(); };
    m_link.onStateChanged = [this] { applyReadOnly(); };
    watchDocument();
    connect(this, &RichEdit::documentReplaced, this, &DBRichEdit::watchDocument);
    applyReadOnly();
}

void DBRichEdit::watchDocument() {
    connect(document(), &QTextDocument::contentsChange, this,
            platform::guarded([this](int, int removed, int added) {
                if (removed != 0 || added != 0)
                    contentChanged();
            }));
}

void DBRichEdit::setDataSource(data::DataSource* source) {
    m_link.setDataSource(source);
    loadField();
}

void DBRichEdit::setDataField(const QString& fieldName) {
    m_link.setFieldName(fieldName);
    loadField();
}

void DBRichEdit::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    applyReadOnly();
}

void DBRichEdit::applyReadOnly() {
    QTextEdit::setReadOnly(m_readOnly || m_unreadable || !m_link.canModify());
}

void DBRichEdit::showEmptyPage() {
    // An empty page, in the editor's default format for a page.
    m_loading = true;
    rtf::read(QByteArray(), document());
    document()->clearUndoRedoStacks();
    m_loading = false;
    m_dirty = false;
    m_loadedBookmark = 0;
    m_loadedBytes.clear();
}

void DBRichEdit::loadField() {
    m_unreadable = false;
    applyReadOnly();
    // The table is switching to editing because of this editor's own change
    // (an empty book inserts its first page): keep what was just typed.
    if (m_enteringEdit) {
        m_loadedBookmark = m_link.active() ? m_link.dataSource()->dataSet()->bookmark() : 0;
        return;
    }
    if (!m_link.active()) {
        showEmptyPage();
        return;
    }
    data::BookTable* table = m_link.dataSource()->dataSet();
    const data::Bookmark bookmark = table->bookmark();
    QByteArray bytes;
    try {
        bytes = m_link.fieldValue().toByteArray();
    } catch (const platform::Error& error) {
        // A page that cannot be read (a damaged book) shows nothing of
        // itself and of the page before, and takes no typing that would
        // store something in its place. The error is reported here, so that
        // whatever made the record current (a choice in the tree, the first
        // fill) goes on to its end.
        showEmptyPage();
        m_unreadable = true;
        applyReadOnly();
        platform::reportError(error.text());
        return;
    }
    // The page shown is already this record's stored content (for instance
    // right after a post): keep the caret and the undo history.
    if (!m_dirty && bookmark == m_loadedBookmark && bytes == m_loadedBytes)
        return;
    m_loading = true;
    // The page is built off screen and shown whole: filling the shown
    // document would have the view follow every insertion.
    QTextDocument* page = createDocument();
    rtf::read(bytes, page);
    page->clearUndoRedoStacks();
    page->setModified(false);
    try {
        showDocument(page);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_dirty = false;
    m_loadedBookmark = bookmark;
    m_loadedBytes = bytes;
}

void DBRichEdit::contentChanged() {
    if (m_loading)
        return;
    m_dirty = true;
    if (!m_link.active() || m_link.editing())
        return;
    m_enteringEdit = true;
    try {
        m_link.edit();
    } catch (...) {
        m_enteringEdit = false;
        throw;
    }
    m_enteringEdit = false;
}

void DBRichEdit::updateData() {
    if (!m_dirty || !m_link.editing())
        return;
    const QByteArray bytes = rtf::write(document());
    m_dirty = false;
    m_loadedBytes = bytes;
    m_loadedBookmark = m_link.dataSource()->dataSet()->bookmark();
    m_link.setFieldValue(bytes);
}

void DBRichEdit::focusOutEvent(QFocusEvent* event) {
    richedit::RichEdit::focusOutEvent(event);
    platform::runGuarded([this] { updateData(); });
}

} // namespace bound
