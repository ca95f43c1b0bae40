#pragma once

#include "spell/wordscanner.h"

#include <QList>
#include <QTextCharFormat>
#include <QTextLayout>

class QTextBlock;

namespace spell {

// The red wavy underline of a misspelt word.
QTextCharFormat misspeltFormat();

// Puts the marks of a paragraph on screen: as formats of the paragraph's
// layout, which the view draws over the text's own. They are not part of the
// document: the page's RTF, its undo steps and its modified flag never see
// them, and setting them sends none of the document's change signals.
// Returns whether the marks changed.
bool setMarks(const QTextBlock& block, const QList<Word>& misspelt);

// The misspelt words' ranges a paragraph shows now.
QList<QTextLayout::FormatRange> marksOf(const QTextBlock& block);

} // namespace spell
