// Plain text and Markdown: the page's own text under the topics' and pages' names.

#include "export/exportparts.h"

#include <QHash>
#include <QTextDocument>

namespace bookexport::detail {

namespace {

// Puts a backslash before the characters Markdown would read as markup, so a name stays literal:
// "C# [2]" becomes "C\# \[2\]". The backslash is in the set itself, so one already in the name is
// doubled.
QString markdownEscaped(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (QStringLiteral("\\`*_[]#<>|").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

class TextSink : public Sink {
public:
    explicit TextSink(const Options& options) : m_out(options) {}
    void topic(int index, const QString& name) override {
        // The extra line break sets a topic apart from the page before it; the first topic has
        // nothing above it.
        QString text = index > 0 ? QStringLiteral("\n") : QString();
        text +=
            name + QLatin1Char('\n') + QString(qMax<qsizetype>(3, name.size()), QLatin1Char('='));
        m_out.write(text + QStringLiteral("\n\n"));
    }
    void page(int, int, const Entry& entry, QTextDocument* document) override {
        // The underline is as long as the name but at least three characters: a two-letter name
        // gets "---", a five-letter one "-----".
        QString text = entry.altkonu + QLatin1Char('\n') +
                       QString(qMax<qsizetype>(3, entry.altkonu.size()), QLatin1Char('-')) +
                       QStringLiteral("\n\n");
        const QString body = rtf::plainText(document);
        if (!body.isEmpty())
            text += body + QLatin1Char('\n');
        m_out.write(text + QLatin1Char('\n'));
    }
    // The output is committed only here, so finish() has to follow the last page.
    void finish() override { m_out.commit(); }

private:
    Output m_out;
};

class MarkdownSink : public Sink {
public:
    explicit MarkdownSink(const Options& options) : m_out(options) {}
    void topic(int, const QString& name) override {
        m_out.write(QStringLiteral("# %1\n\n").arg(markdownEscaped(name)));
    }
    void page(int, int, const Entry& entry, QTextDocument* document) override {
        QString text = QStringLiteral("## %1\n\n").arg(markdownEscaped(entry.altkonu));
        QString body = document->toMarkdown(QTextDocument::MarkdownDialectGitHub);
        const QHash<QString, QString> pictures = pictureAddresses(document);
        // The search begins with "](", where a link or picture target opens, so the same address
        // standing elsewhere in the text is left alone.
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            body.replace(QStringLiteral("](%1").arg(it.key()),
                         QStringLiteral("](%1").arg(it.value()));
        // Trimming comes before the emptiness test, so a page of blank lines leaves just its
        // heading.
        body = body.trimmed();
        if (!body.isEmpty())
            text += body + QStringLiteral("\n\n");
        m_out.write(text);
    }
    void finish() override { m_out.commit(); }

private:
    Output m_out;
};

} // namespace

std::unique_ptr<Sink> makeTextSink(const Options& options) {
    return std::make_unique<TextSink>(options);
}

std::unique_ptr<Sink> makeMarkdownSink(const Options& options) {
    return std::make_unique<MarkdownSink>(options);
}

} // namespace bookexport::detail
