#include "spell/marks.h"

#include <QTextBlock>
#include <QTextDocument>

namespace spell {

namespace {

// Marks this code made carry this property, so that formats from anywhere
// else are left alone.
constexpr int kSpellMark = QTextFormat::UserProperty + 0x5e1;

} // namespace

QTextCharFormat misspeltFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    format.setProperty(kSpellMark, true);
    return format;
}

QList<QTextLayout::FormatRange> marksOf(const QTextBlock& block) {
    QList<QTextLayout::FormatRange> marks;
    if (!block.isValid() || !block.layout())
        return marks;
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    for (const QTextLayout::FormatRange& range : formats)
        if (range.format.hasProperty(kSpellMark))
            marks.append(range);
    return marks;
}

bool setMarks(const QTextBlock& block, const QList<Word>& misspelt) {
    if (!block.isValid() || !block.layout())
        return false;
    QTextLayout* layout = block.layout();
    QList<QTextLayout::FormatRange> others;
    QList<QTextLayout::FormatRange> old;
    for (const QTextLayout::FormatRange& range : layout->formats())
        (range.format.hasProperty(kSpellMark) ? old : others).append(range);
    QList<QTextLayout::FormatRange> marks;
    const QTextCharFormat format = misspeltFormat();
    for (const Word& word : misspelt)
        marks.append({word.start, word.length, format});
    if (marks == old)
        return false;
    // The paragraph alone is told changed at once, laid out by the view or
    // not: QTextLayout::setFormats() only notes the change, and notes from
    // many paragraphs add up to one range that the next change lays out in
    // a single long turn. Neither is an edit: no change signal, no undo step.
    layout->setFormats(others + marks);
    if (auto* document = const_cast<QTextDocument*>(block.document()))
        document->markContentsDirty(block.position(), block.length());
    return true;
}

} // namespace spell
