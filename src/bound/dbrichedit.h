#pragma once

#include "data/booktable.h"
#include "data/datasource.h"
#include "richedit/richedit.h"

namespace bound {

// The rich-text editor bound to one RTF field. It loads the field when the
// record changes, switches the table to editing at the user's first change
// (typing, cut, paste, drop, a format command), and hands its content over
// as RTF when the focus leaves it and before a post.
class DBRichEdit : public richedit::RichEdit {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit DBRichEdit(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& fieldName);

    // The user's read-only switch. The editor is also read-only while it has
    // no record to edit.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // Has the content changed since it was loaded or handed over?
    bool isDirty() const { return m_dirty; }
    // Hands the content over to the field now (when the table is editing).
    void updateData();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void loadField();
    void watchDocument();
    void contentChanged();
    void applyReadOnly();
    void showEmptyPage();

    data::DataLink m_link{QStringLiteral("Aciklama")};
    bool m_readOnly = false;
    bool m_loading = false;
    bool m_dirty = false;
    bool m_enteringEdit = false;
    // The record's page could not be read: nothing is shown, nothing typed.
    bool m_unreadable = false;
    data::Bookmark m_loadedBookmark = 0;
    QByteArray m_loadedBytes;
};

} // namespace bound
