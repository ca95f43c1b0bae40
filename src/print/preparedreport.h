#pragma once

#include "print/topicpage.h"

#include <QString>

namespace print {

// A prepared report: the page as it was laid out, kept in a file of its own
// so that the preview opens it again without the book. The file holds a
// marker line, a format number and the page's names and content.
//
// Writes atomically; raises platform::Error with a Turkish text when the
// file cannot be written.
void savePreparedReport(const QString& fileName, const TopicPage& page);

// Raises platform::Error when the file cannot be read or is no prepared
// report.
TopicPage loadPreparedReport(const QString& fileName);

// Saves the page as a one-page PDF and tells where its parts were drawn;
// raises platform::Error on failure.
PrintedPage savePdf(const QString& fileName, const TopicPage& page);

// The file name extension of prepared reports, without the dot.
inline QString preparedReportSuffix() {
    return QStringLiteral("skr");
}

} // namespace print
