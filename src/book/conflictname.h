#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace conflictname {

// The subtopic under which a text that met another program's change is
// kept: "<subtopic> (çakışma) <date>", with " (2)", " (3)" ... added while
// the topic has a page of that name, and the subtopic shortened so that the
// name stays within the book's name limit.
QString make(const QString& konu, const QString& altkonu, const QDate& date,
             const std::function<bool(const QString& konu, const QString& altkonu)>& taken);

} // namespace conflictname
