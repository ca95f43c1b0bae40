/*
 * Tests names for blanks and words the refusals; a refusal only shows a box, so the caller itself
 * must drop the name.
 */
#include "book/pagenames.h"

#include "data/booktable.h"
#include "platform/messagedlg.h"

namespace pagenames {

// Trims only a copy, so " a " passes with its blanks kept; a null string counts as blank.
bool isBlank(const QString& name) {
    return name.trimmed().isEmpty();
}

void refuseEmpty() {
    platform::messageDlg(QStringLiteral("Konu ve Alt Konu bölümleri boş olamaz !"),
                         platform::MsgDlgType::Custom, platform::mbOK);
}

void refuseDuplicate() {
    platform::messageDlg(QStringLiteral("Bu konu altında aynı adlı bir alt konu zaten var."),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

// The number shown is the table's own limit, so the two cannot drift apart.
void refuseTooLong() {
    platform::messageDlg(QStringLiteral("Konu ve alt konu adları en çok %1 karakter olabilir.")
                             .arg(data::BookTable::NameLimit),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

} // namespace pagenames
