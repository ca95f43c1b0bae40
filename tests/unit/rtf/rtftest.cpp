/*
 * Finds the test data, reads it, and turns bytes or a finished document into text that tests can
 * compare. fixture() builds its path on fixtureDir(), and textOf() runs the reader on a throwaway
 * document. describe() walks the paragraphs and passes the format of their text runs, or of an
 * empty paragraph itself, to charText(), which prints sizes through number(). No state is kept
 * between calls, so the helpers can be called in any order.
 */
#include "rtftest.h"

#include "rtf/rtf.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace rtftest {

QString fixtureDir() {
    QString base = qEnvironmentVariable("SK_TEST_DATA");
    // An unset variable and one set to nothing both fall back to the data in the source tree.
    if (base.isEmpty())
        base = QStringLiteral(SK_SOURCE_DIR "/tests/data");
    return base + QStringLiteral("/rtf");
}

QString corpusDir() {
    return QStringLiteral(SK_SOURCE_DIR "/fuzz/corpus");
}

QByteArray fixture(const QString& name) {
    QFile file(fixtureDir() + QLatin1Char('/') + name);
    // qFatal ends the whole test program, so a caller never mistakes a missing file for an empty
    // one.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

QString textOf(const QByteArray& bytes) {
    QTextDocument document;
    rtf::read(bytes, &document);
    return rtf::plainText(&document);
}

namespace {

// Two fixed decimals keep differences below half a hundredth from usually showing up as a changed
// format: 48 and 48.001 both print as 48.00.
QString number(double v) {
    return QString::number(v, 'f', 2);
}

QString charText(const QTextDocument& doc, const QTextCharFormat& f) {
    // Just the first family counts. A run that names none prints the document's default, so "not
    // set" and "set to the default" compare equal; the size below works the same way.
    QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = doc.defaultFont().family();
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                  : doc.defaultFont().pointSizeF();
    QString s = QStringLiteral("%1 %2").arg(family, number(size));
    // Weights above Medium all print as bold, so DemiBold and Bold are not told apart here.
    if (f.fontWeight() > QFont::Medium)
        s += QStringLiteral(" bold");
    if (f.fontItalic())
        s += QStringLiteral(" italic");
    // The number is Qt's enum value: 1 for a single underline, 3 for the dotted line under hidden
    // text.
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        s += QStringLiteral(" ul%1").arg(int(f.underlineStyle()));
    if (f.fontStrikeOut())
        s += QStringLiteral(" strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += QStringLiteral(" sub");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += QStringLiteral(" super");
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        s += QStringLiteral(" fg") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        s += QStringLiteral(" bg") + f.background().color().name();
    if (f.isAnchor())
        s += QStringLiteral(" link:") + f.anchorHref();
    if (f.boolProperty(rtf::Hidden))
        s += QStringLiteral(" hidden");
    // Latin-1 maps one byte to one character, so two kept groups that differ in a single byte give
    // different descriptions.
    if (f.objectType() == rtf::KeptGroupObject)
        s += QStringLiteral(" kept:") +
             QString::fromLatin1(f.property(rtf::KeptBytes).toByteArray()) +
             QStringLiteral(" mark:") + f.stringProperty(rtf::KeptMark) +
             (f.boolProperty(rtf::KeptShown) ? QStringLiteral(" shown") : QString());
    // For pictures and objects only the number of bytes is printed, not their content. A test that
    // cares about the bytes has to compare the written RTF or the property itself.
    if (f.isImageFormat()) {
        const QTextImageFormat image = f.toImageFormat();
        s += QStringLiteral(" picture %1x%2 %3 %4 bytes")
                 .arg(number(image.width()), number(image.height()),
                      image.stringProperty(rtf::PictureType))
                 .arg(image.property(rtf::PictureData).toByteArray().size());
        if (image.hasProperty(rtf::ObjectData))
            s += QStringLiteral(" object %1 %2 bytes")
                     .arg(image.stringProperty(rtf::ObjectClass))
                     .arg(image.property(rtf::ObjectData).toByteArray().size());
    }
    return s;
}

} // namespace

QString describe(const QTextDocument& doc) {
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        // Margin, paragraph indent and, below, list indent are added into one distance. Two
        // documents that reach the same left edge by different means therefore describe alike.
        double left = f.leftMargin() + f.indent() * doc.indentWidth();
        QString list;
        if (const QTextList* l = b.textList()) {
            left += l->format().indent() * doc.indentWidth();
            list =
                QStringLiteral(" list%1:%2").arg(int(l->format().style())).arg(rtf::listLabel(b));
        }
        const QTextCursor cursor(b);
        const QTextTable* table = cursor.currentTable();
        QString cell;
        if (table) {
            const QTextTableCell c = table->cellAt(cursor);
            cell = QStringLiteral(" cell%1,%2").arg(c.row()).arg(c.column());
            // An unmerged cell has the value 0 and prints nothing.
            if (const int merge = c.format().intProperty(rtf::CellMerge))
                cell += QStringLiteral(" merge%1").arg(merge);
        }
        // Each arg() call fills the lowest placeholders still open, so the order of the calls must
        // follow the numbers in the string.
        out += QStringLiteral("P align%1 left%2 right%3 first%4 before%5 after%6 line%7:%8%9%10")
                   .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(number(left), number(f.rightMargin()), number(f.textIndent()),
                        number(f.topMargin()), number(f.bottomMargin()))
                   .arg(f.lineHeightType())
                   .arg(number(f.lineHeight()), list, cell);
        for (const QTextOption::Tab& tab : f.tabPositions())
            out += QStringLiteral(" tab%1@%2").arg(int(tab.type)).arg(number(tab.position));
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out += QStringLiteral(" pagebreak");
        if (f.hasProperty(rtf::TableDepth))
            out += QStringLiteral(" depth%1").arg(f.intProperty(rtf::TableDepth));
        if (f.boolProperty(rtf::NestedCellEnd))
            out += QStringLiteral(" nestcell");
        if (f.hasProperty(rtf::NestedRow))
            out += QStringLiteral(" nestrow:") +
                   QString::fromLatin1(f.property(rtf::NestedRow).toByteArray());
        out += QLatin1Char('\n');
        // A paragraph without text has no fragments. Its own character format is printed instead,
        // so that a lost font size on an empty line still shows as a difference.
        bool empty = true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            empty = false;
            QString text = frag.text();
            // Pictures and kept groups stand in the text as the object replacement character; the
            // star makes them readable in a failure message.
            text.replace(QChar::ObjectReplacementCharacter, QLatin1Char('*'));
            out += QStringLiteral("  [%1] %2\n").arg(text, charText(doc, frag.charFormat()));
        }
        if (empty)
            out += QStringLiteral("  empty %1\n").arg(charText(doc, b.charFormat()));
    }
    return out;
}

} // namespace rtftest
