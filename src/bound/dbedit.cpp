#include "bound/dbedit.h"

#include "data/booktable.h"
#include "platform/guard.h"

#include <algorithm>

namespace bound {

DBEdit::DBEdit(const QString& fieldName, QWidget* parent) : QLineEdit(parent), m_link(fieldName) {
    m_link.onRecordChanged = [this] { loadField(); };
    m_link.onUpdateData = [this] { updateData(); };
    m_link.onStateChanged = [this] { setReadOnly(!m_link.canModify()); };
    connect(this, &QLineEdit::textEdited, this, platform::guarded([this] { edited(); }));
    setReadOnly(true);
    setMaxLength(data::BookTable::NameLimit);
}

// The box takes at most the book's name limit when typed into, but shows a
// longer name that the book already holds whole, so that it is stored back
// unchanged.
void DBEdit::showText(const QString& value) {
    setMaxLength(std::max<int>(data::BookTable::NameLimit, int(value.size())));
    setText(value);
}

void DBEdit::setDataSource(data::DataSource* source) {
    m_link.setDataSource(source);
    setReadOnly(!m_link.canModify());
    loadField();
}

void DBEdit::loadField() {
    m_dirty = false;
    const QString value = m_link.active() ? m_link.fieldValue().toString() : QString();
    if (value != text())
        showText(value);
}

void DBEdit::edited() {
    // Going to editing may reload the box (an empty book inserts its first
    // page); what was typed stays.
    const QString typed = text();
    const int position = cursorPosition();
    if (!m_link.editing())
        m_link.edit();
    if (text() != typed) {
        showText(typed);
        setCursorPosition(position);
    }
    m_dirty = true;
}

void DBEdit::setModifiedText(const QString& value) {
    showText(value);
    edited();
}

void DBEdit::updateData() {
    if (!m_dirty || !m_link.editing())
        return;
    m_dirty = false;
    m_link.setFieldValue(text());
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    platform::runGuarded([this] { updateData(); });
}

} // namespace bound
