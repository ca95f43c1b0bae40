#pragma once

#include <QString>

// The checks a page's topic and subtopic names pass before they are stored,
// shared by the new topic dialog and the rename in the topic tree, with the
// messages that refuse them.
namespace pagenames {

// A name that is empty, or holds only blanks, is no name.
bool isBlank(const QString& name);

// "Konu ve Alt Konu bölümleri boş olamaz !" in a plain box.
void refuseEmpty();
// Another page has this topic and subtopic already.
void refuseDuplicate();
// A typed name longer than the book's names may be.
void refuseTooLong();

} // namespace pagenames
