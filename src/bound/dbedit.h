#pragma once

#include "data/datasource.h"

#include <QLineEdit>

namespace bound {

// A one-line text box bound to a text field. Typing switches the table to
// editing; the text is handed over when the focus leaves and before a post.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(const QString& fieldName, QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source);
    // Sets the text as if typed: the table goes to editing and the text is
    // written into the field at the next hand-over.
    void setModifiedText(const QString& text);
    bool isDirty() const { return m_dirty; }
    void updateData();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void loadField();
    void showText(const QString& value);
    void edited();

    data::DataLink m_link;
    bool m_dirty = false;
};

} // namespace bound
