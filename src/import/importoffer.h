#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace import {

enum class OfferResult {
    NotJet,    // not an old book: open it as usual
    Converted, // converted in place: open the new book
    Declined,  // the user said no: nothing changed
    Failed,    // refused or failed (the user was told why): nothing changed
};

// Stores the password chosen for a new book where the program reads the
// book's password from; raises platform::Error when it cannot.
using KeepPassword = std::function<void(const QString& password)>;

// Called before the book is opened. When `fileName` is an old (Jet) book,
// says so and offers to convert it; "Evet" converts it in place with a
// progress dialog that can be cancelled, then shows what was done. With any
// result but NotJet and Converted the book is to stay closed.
//
// `password` is the book's password as set. Every new book is encrypted:
// when neither the setting nor the old book has a password, the user is
// asked for a new one (giving up converts nothing), `keep` stores it before
// the conversion (and puts the old value back if the conversion does not
// happen), and `password` holds it afterwards.
OfferResult offerConversion(const QString& fileName, QString& password, QWidget* parent,
                            const KeepPassword& keep);

} // namespace import
