/*
 * Connects controls to a book table: a DataSource passes the table's record, state and field
 * changes to its DataLinks, and a link writes its value back through setFieldValue(). updateData()
 * asks the links to hand over what they hold. Source and link point at each other, and whichever
 * is destroyed first clears the other's reference to it.
 */
#include "data/datasource.h"

#include "data/booktable.h"

namespace data {

DataSource::DataSource(BookTable* table, QObject* parent) : QObject(parent), m_table(table) {
    m_table->attach(this);
}

DataSource::~DataSource() {
    // The pointer is cleared directly because setDataSource(nullptr) would remove the link from
    // the list this loop walks.
    for (DataLink* link : m_links)
        link->m_source = nullptr;
    if (m_table)
        m_table->detach(this);
}

void DataSource::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    // Values are collected before the flag changes, as updateData() does nothing on a disabled
    // source.
    if (!enabled && m_table->isEditing())
        updateData();
    m_enabled = enabled;
    recordChanged();
}

void DataSource::recordChanged() {
    // The loop walks a copy, so a link added by a callback is first called in the next round.
    const auto links = m_links;
    for (DataLink* link : links)
        if (link->onRecordChanged)
            link->onRecordChanged();
}

void DataSource::stateChanged() {
    const auto links = m_links;
    for (DataLink* link : links)
        if (link->onStateChanged)
            link->onStateChanged();
}

void DataSource::fieldChanged(const QString& fieldName) {
    const auto links = m_links;
    for (DataLink* link : links)
        if (link != m_writer && link->onRecordChanged &&
            link->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            link->onRecordChanged();
}

void DataSource::updateData() {
    if (!m_enabled)
        return;
    const auto links = m_links;
    for (DataLink* link : links)
        if (link->onUpdateData)
            link->onUpdateData();
}

void DataSource::addLink(DataLink* link) {
    m_links.append(link);
}

void DataSource::removeLink(DataLink* link) {
    m_links.removeAll(link);
    if (m_writer == link)
        m_writer = nullptr;
}

DataLink::DataLink(const QString& fieldName) : m_fieldName(fieldName) {}

DataLink::~DataLink() {
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* source) {
    // Leaving the old source first keeps the link out of two lists at once; with null it is only
    // detached.
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
}

bool DataLink::active() const {
    return m_source && m_source->enabled() && m_source->dataSet()->active();
}

bool DataLink::editing() const {
    return active() && m_source->dataSet()->isEditing();
}

bool DataLink::canModify() const {
    return active() && m_source->dataSet()->canModify();
}

bool DataLink::edit() {
    if (!active())
        return false;
    BookTable* table = m_source->dataSet();
    // Without autoEdit a table in browse state stays there, and the caller gets false.
    if (!table->isEditing() && m_source->autoEdit())
        table->edit();
    return table->isEditing();
}

QVariant DataLink::fieldValue() const {
    return active() ? m_source->dataSet()->fieldValue(m_fieldName) : QVariant();
}

// The control that writes a value already shows it: it is not told of its
// own change, so a hand-over before a post does not reload the page.
void DataLink::setFieldValue(const QVariant& value) {
    if (!active())
        return;
    // Writes can nest: if link A's write makes link B write, A is the writer again once B is done,
    // also when B's write throws.
    DataLink* const previous = m_source->m_writer;
    m_source->m_writer = this;
    try {
        m_source->dataSet()->setFieldValue(m_fieldName, value);
    } catch (...) {
        m_source->m_writer = previous;
        throw;
    }
    m_source->m_writer = previous;
}

} // namespace data
