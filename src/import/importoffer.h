#pragma once

#include <QString>

class QWidget;

namespace import {

enum class OfferResult {
    NotJet,    // not an old book: open it as usual
    Converted, // converted in place: open the new book
    Declined,  // the user said no: nothing changed
    Failed,    // refused or failed (the user was told why): nothing changed
};

// Called before the book is opened. When `fileName` is an old (Jet) book,
// says so and offers to convert it; "Evet" converts it in place with a
// progress dialog that can be cancelled, then shows what was done. With any
// result but NotJet and Converted the book is to stay closed.
OfferResult offerConversion(const QString& fileName, const QString& password, QWidget* parent);

} // namespace import
