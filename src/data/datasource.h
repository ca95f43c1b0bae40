#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {

class BookTable;
class DataLink;

// Joins data-aware controls to the book table. While disabled, its controls
// show nothing. With automatic edit on, a control's first change switches the
// table from browsing to editing.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(BookTable* table, QObject* parent = nullptr);
    ~DataSource() override;

    BookTable* dataSet() const { return m_table; }
    bool enabled() const { return m_enabled; }
    // Before going dark, controls hand over what was typed, so that a pending
    // edit keeps it.
    void setEnabled(bool enabled);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }

    // Called by the table.
    void recordChanged();
    void stateChanged();
    void fieldChanged(const QString& fieldName);
    void updateData();

private:
    friend class DataLink;
    friend class BookTable;
    void addLink(DataLink* link);
    void removeLink(DataLink* link);

    BookTable* m_table;
    bool m_enabled = true;
    bool m_autoEdit = true;
    QList<DataLink*> m_links;
    DataLink* m_writer = nullptr; // the link whose value is being written
};

// One control's tie to one field of the data source's table.
class DataLink {
public:
    explicit DataLink(const QString& fieldName);
    ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& fieldName) { m_fieldName = fieldName; }

    // The source is enabled and its table open.
    bool active() const;
    // The table is editing or inserting (and the link is active).
    bool editing() const;
    // Can the control change the field at all?
    bool canModify() const;
    // Automatic edit: switches a browsing table to editing; true when the
    // table is then editing or inserting.
    bool edit();

    QVariant fieldValue() const;
    void setFieldValue(const QVariant& value);

    // The control reloads the field (record moved, cancelled, source toggled).
    std::function<void()> onRecordChanged;
    // The control hands over its pending value (before a post, on focus loss).
    std::function<void()> onUpdateData;
    // The table's state changed (read-only look follows it).
    std::function<void()> onStateChanged;

private:
    friend class DataSource;
    DataSource* m_source = nullptr;
    QString m_fieldName;
};

} // namespace data
