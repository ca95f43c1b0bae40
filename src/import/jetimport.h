#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

#include "platform/error.h"

namespace import {

// What a conversion found, for the user.
struct ImportSummary {
    qint64 records = 0;
    // (Konu, Altkonu) pairs held by more than one record, each listed once,
    // and how many records share such a pair. Kept as they are.
    QList<QPair<QString, QString>> duplicatePairs;
    qint64 duplicateRecords = 0;
    // Records whose topic or subtopic name is empty. Kept as they are.
    qint64 emptyNames = 0;
    // Pages that held characters outside the Turkish Windows code page.
    qint64 recodedPages = 0;
    // Where the old file went (conversion in place only).
    QString backupFile;

    // A short Turkish report of the above.
    QString text() const;
};

// Raised when the user cancels; nothing was changed.
class ImportCancelled : public platform::Error {
public:
    ImportCancelled();
};

// Called now and then with the work done so far out of the total (reading
// and writing every record, then reading every record back). Returning
// false cancels.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// The table and columns of an old book.
inline constexpr char kJetTable[] = "Sarmalkent";

// Converts the Jet 4 book `jetFile` into a new book `bookFile` encrypted with
// the password: checks the password against the file's header (an old book
// without a password takes any), copies every record into a new file in a
// private folder beside `bookFile`, reads it all back and compares, gives it
// the old file's mode and only then its name. Every book written is
// encrypted: an empty password is refused. `bookFile` must not exist. On any
// failure nothing is left behind and platform::Error says what went wrong;
// `jetFile` is only ever read.
ImportSummary convertJetBook(const QString& jetFile, const QString& password,
                             const QString& bookFile, const ImportProgress& progress = {});

// Converts the Jet 4 book `jetFile` and puts the new book in its place. The
// old file stays under backupName(jetFile): a hard link to it where the file
// system allows, else a copy of it (FAT and network shares have no hard
// links), made before the new book replaces it in one rename, so that
// `jetFile` is at every moment either the old file or the complete new book.
// When the swap fails, platform::Error says the old file is as it was.
ImportSummary convertJetBookInPlace(const QString& jetFile, const QString& password,
                                    const ImportProgress& progress = {});

// Test hook: the file operations of the swap in place, to make one of them
// fail. Called as the system's link(2) and rename(2) are, and for the
// backup copy with kind Copy; returns 0, or -1 with errno set. An empty
// function puts the real operations back.
enum class SwapStepForTests { Link, Rename, Copy };
using SwapOperationForTests =
    std::function<int(SwapStepForTests step, const char* from, const char* to)>;
void setSwapOperationForTests(SwapOperationForTests operation);
// The real operation of the step, for a hook that fails only some calls.
int realSwapOperationForTests(SwapStepForTests step, const char* from, const char* to);

// The first free name of the form "Data.jet-yedek.mdb", "Data.jet-yedek-2.mdb"...
// beside `jetFile`; an existing file is never chosen.
QString backupName(const QString& jetFile);

} // namespace import
