#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Helpers shared by the RTF codec's test programs.
namespace rtftest {

// tests/data/rtf
QString fixtureDir();
QByteArray fixture(const QString& name);

// The fuzzer's seed corpus, fuzz/corpus.
QString corpusDir();

// The plain text the reader makes of the bytes.
QString textOf(const QByteArray& bytes);

// A line per paragraph and per text run with every format the codec keeps,
// so two documents can be compared for "same text and same formats".
QString describe(const QTextDocument& document);

} // namespace rtftest
