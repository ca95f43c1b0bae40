#pragma once

#include <QtGlobal>

namespace data {

// The book file's pages are each enciphered with AES-256-CBC and sealed
// with HMAC-SHA1; the engine calls a small set of functions for both. Its
// own set goes through a crypto library that looks up and sets up the
// cipher and the hash anew for every page, which costs twice the work
// itself (about 3 microseconds a page against 1), and reading the names of
// a big book deciphers tens of thousands of pages.
//
// installPageCipher() puts in the same operations from Nettle, with each
// connection's key schedule and HMAC state kept between pages, and the
// key derivation of Nettle's PBKDF2 for books keyed by password. The file
// format does not change: a page written with either set reads with the
// other. It takes effect for connections keyed afterwards, and is done
// only with the engine release whose interface it was written for; with
// any other the engine keeps its own. Returns whether ours is in place.
bool installPageCipher();

// For tests: whether connections keyed from now on use ours (true) or the
// engine's own set (false). Only with the release installPageCipher()
// knows; returns false otherwise.
bool usePageCipher(bool ours);

// Pages whose seal did not verify, as this thread met them while reading
// through our cipher: a changed byte, a page cut short, a page of zeros
// inside the file. The engine zeroes such a page and, for a page of zeros,
// goes on as if nothing happened; a statement that met one must not be
// trusted. A connection is used by one thread at a time, so the count taken
// before and after a statement tells whether that statement met one.
struct PageDamage {
    quint64 count = 0;
    // The file's page number of the last one met, 1 for the first page.
    quint32 lastPage = 0;
};
PageDamage pageDamage();

} // namespace data
