/*
 * Builds a free name for a conflicting page by shortening the subtopic, adding a dated mark and
 * counting up until `taken` says no.
 */
#include "book/conflictname.h"

#include "data/booktable.h"

#include <algorithm>

namespace conflictname {

QString make(const QString& konu, const QString& altkonu, const QDate& date,
             const std::function<bool(const QString&, const QString&)>& taken) {
    const QString tail =
        QStringLiteral(" (çakışma) ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    for (int n = 1;; ++n) {
        const QString number = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        // Worked out anew for each n, as the number grows: the tail has 21 characters, so " (2)"
        // leaves NameLimit - 25 for the subtopic.
        const int room = data::BookTable::NameLimit - int(tail.size() + number.size());
        QString base = altkonu.left(std::max(0, room));
        // A cut never leaves half of a surrogate pair.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        const QString name = base + tail + number;
        if (!taken(konu, name))
            return name;
    }
}

} // namespace conflictname
