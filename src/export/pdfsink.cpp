// PDF: sheets of A4, a contents sheet, an outline and links.

#include "export/exportparts.h"

#include "export/pdfupdate.h"
#include "print/topicpage.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bookexport::detail {

namespace {

// PDF: A4 with the printout's margins, each page on sheets of its own with
// the header band (topic and subtopic), sheet numbers in the footer, a
// contents sheet in front and an outline of topics and pages.
class PdfSink : public Sink {
public:
    static constexpr double mmPerInch = 25.4;
    static constexpr double layoutDpi = 96.0;
    static constexpr int contentsLines = 40;

    explicit PdfSink(const Options& options) : m_options(options) {
        checkWritableFolder(options);
        openBeside(m_raw, options, QStringLiteral("pdf"));
        m_writer = std::make_unique<QPdfWriter>(m_raw.fileName());
        m_writer->setResolution(600);
        m_writer->setCreator(QStringLiteral("Sarmalkent"));
        m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        m_screen = QImage(1, 1, QImage::Format_RGB32);
        m_screen.setDotsPerMeterX(qRound(layoutDpi / 0.0254));
        m_screen.setDotsPerMeterY(qRound(layoutDpi / 0.0254));
    }

    void begin(const std::vector<Topic>& topics) override {
        m_topics = &topics;
        int entries = 0;
        for (const Topic& topic : topics)
            entries += 1 + int(topic.pages.size());
        m_contentsSheets = (entries + contentsLines - 1) / contentsLines;
        m_writer->setTitle(topics.size() == 1 ? topics.front().name : QStringLiteral("Kitap"));
        if (!m_painter.begin(m_writer.get()))
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        m_pageSheet.resize(topics.size());
    }

    void topic(int index, const QString&) override { m_pageSheet[size_t(index)].clear(); }

    void page(int topicIndex, int, const Entry& entry, QTextDocument* document) override {
        const double toPixels = layoutDpi / mmPerInch;
        document->documentLayout()->setPaintDevice(&m_screen);
        document->setDocumentMargin(0);
        const double width = print::layout::contentWidth * toPixels;
        const double limit = print::layout::contentHeight * toPixels;
        document->setTextWidth(width);
        const double whole = document->size().height();
        m_pageSheet[size_t(topicIndex)].push_back(m_sheets);
        double start = 0;
        do {
            newSheet();
            drawBand(entry.konu, entry.altkonu);
            double cut = whole - start <= limit ? whole : print::sheetEnd(*document, start, limit);
            // A line taller than a whole sheet is cut at the edge rather than never ending.
            if (cut <= start)
                cut = start + limit;
            const double scale = m_writer->resolution() / layoutDpi;
            m_painter.save();
            m_painter.translate(mm(print::layout::contentLeft), mm(print::layout::contentTop));
            m_painter.scale(scale, scale);
            print::drawSheetSlice(m_painter, *document, start, cut);
            m_painter.restore();
            start = cut;
        } while (start < whole - 0.5);
    }

    void finish() override {
        // The contents come last here and move to the front below.
        const std::vector<Topic>& topics = *m_topics;
        int line = 0;
        for (size_t t = 0; t < topics.size(); ++t) {
            for (size_t p = 0; p <= topics[t].pages.size(); ++p) {
                if (line % contentsLines == 0) {
                    newSheet(/*numbered=*/false);
                    if (line == 0) {
                        m_painter.setFont(font(14, true));
                        m_painter.drawText(QRectF(mm(20), mm(10), mm(170), mm(10)),
                                           Qt::AlignLeft | Qt::AlignVCenter,
                                           QStringLiteral("İçindekiler"));
                    }
                }
                const double y = 22 + (line % contentsLines) * 6.3;
                const bool isTopic = p == 0;
                const QString name = isTopic ? topics[t].name : topics[t].pages[p - 1].altkonu;
                const int sheet = isTopic ? (topics[t].pages.empty() ? -1 : m_pageSheet[t][0])
                                          : m_pageSheet[t][p - 1];
                const QFont f = font(isTopic ? 11 : 10, isTopic);
                m_painter.setFont(f);
                const double left = isTopic ? 20 : 27;
                const QString number =
                    sheet < 0 ? QString() : QString::number(sheet + 1 + m_contentsSheets);
                const QFontMetricsF metrics(f, m_writer.get());
                const QString shown = metrics.elidedText(name, Qt::ElideRight, mm(190 - 20 - left));
                m_painter.drawText(QRectF(mm(left), mm(y), mm(190 - left), mm(6)),
                                   Qt::AlignLeft | Qt::AlignVCenter, shown);
                m_painter.drawText(QRectF(mm(170), mm(y), mm(20), mm(6)),
                                   Qt::AlignRight | Qt::AlignVCenter, number);
                if (sheet >= 0)
                    m_contentsLinks.push_back({line / contentsLines, left, y, sheet});
                ++line;
            }
        }
        if (!m_painter.end())
            throw platform::Error(
                QStringLiteral("%1 yazılamadı.").arg(shownPath(m_options.target)));
        m_writer.reset();
        appendUpdate();
    }

private:
    double mm(double millimetres) const { return millimetres * m_writer->resolution() / mmPerInch; }

    static QFont font(double points, bool bold) {
        QFont f(QStringLiteral("Arial"));
        f.setStyleHint(QFont::Helvetica);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    void newSheet(bool numbered = true) {
        if (m_sheets + m_extraSheets > 0)
            m_writer->newPage();
        if (numbered) {
            ++m_sheets;
            m_painter.setFont(font(9, false));
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(mm(10), mm(284), mm(190), mm(6)), Qt::AlignCenter,
                               QString::number(m_sheets + m_contentsSheets));
        } else {
            ++m_extraSheets;
        }
    }

    void drawBand(const QString& konu, const QString& altkonu) {
        using namespace print::layout;
        m_painter.setPen(Qt::black);
        m_painter.setFont(font(12, true));
        m_painter.drawText(QRectF(mm(bandLeft), mm(konuTop), mm(bandWidth), mm(konuHeight)),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, konu);
        m_painter.setFont(font(10, true));
        m_painter.drawText(
            QRectF(mm(altkonuLeft), mm(altkonuTop), mm(bandWidth - 10.58), mm(altkonuHeight + 1)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, altkonu);
    }

    // Qt's file gets an update appended, as PDF allows: the sheets' order
    // (the contents moved to the front), the outline and the contents'
    // links are new objects and new versions of the few objects they
    // change, written as text. Only the catalog, the page tree and the
    // contents sheets are read back, so memory stays flat however long the
    // book is.
    void appendUpdate() {
        try {
            pdf::Update file(m_raw.fileName());
            pdf::Ref tree;
            std::vector<pdf::Ref> pages = file.pages(&tree);
            const size_t n = pages.size();
            const size_t k = size_t(m_contentsSheets);
            if (k > n || n - k != size_t(m_sheets))
                throw std::runtime_error("unexpected page count");
            // Move the contents sheets from the end to the front.
            std::rotate(pages.begin(), pages.begin() + std::ptrdiff_t(n - k), pages.end());
            QByteArray kids = "[";
            for (size_t i = 0; i < n; ++i)
                kids += (i % 16 == 0 ? "\n" : " ") + pages[i].text();
            kids += "\n]";
            // The contents sheets as they are, read before anything is written.
            std::vector<QByteArray> contents;
            std::vector<QByteArray> contentsLinks;
            for (size_t c = 0; c < k; ++c) {
                contents.push_back(file.object(pages[c]));
                contentsLinks.push_back(pdf::arrayItems(file, contents.back(), "/Annots"));
            }
            QByteArray catalog = file.object(file.root());
            const QByteArray node = file.object(tree);
            file.write(tree, pdf::withKey(node, "/Kids", kids));
            const std::optional<pdf::Ref> outline = writeOutline(file, pages);
            if (outline) {
                catalog = pdf::withKey(catalog, "/Outlines", outline->text());
                catalog = pdf::withKey(catalog, "/PageMode", "/UseOutlines");
            }
            file.write(file.root(), catalog);
            writeContentsLinks(file, pages, contents, contentsLinks);
            file.finish();
        } catch (const std::exception& error) {
            throw platform::Error(
                QStringLiteral("%1 yazılamadı: %2")
                    .arg(shownPath(m_options.target), QString::fromLocal8Bit(error.what())));
        }
        renameIntoPlace(m_raw, m_options);
    }

    // The outline: the topics with their pages under them, each opening its
    // first sheet whole. Numbers are handed out in the order the items are
    // written, so an item knows its neighbours' numbers before they exist.
    std::optional<pdf::Ref> writeOutline(pdf::Update& file, const std::vector<pdf::Ref>& pages) {
        const std::vector<Topic>& topics = *m_topics;
        std::vector<size_t> shown;
        for (size_t t = 0; t < topics.size(); ++t)
            if (!topics[t].pages.empty())
                shown.push_back(t);
        if (shown.empty())
            return std::nullopt;
        auto dest = [&](int sheet) {
            return "[" + pages[size_t(sheet + m_contentsSheets)].text() + " /Fit]";
        };
        auto ref = [](int number) { return pdf::Ref{number, 0}.text(); };
        const pdf::Ref root = file.reserve();
        // Each topic's item is followed by its pages' items.
        std::vector<int> item;
        int next = root.number + 1;
        for (size_t t : shown) {
            item.push_back(next);
            next += 1 + int(topics[t].pages.size());
        }
        file.write(root, "<< /Type /Outlines /First " + ref(item.front()) + " /Last " +
                             ref(item.back()) + " /Count " + QByteArray::number(shown.size()) +
                             " >>");
        for (size_t i = 0; i < shown.size(); ++i) {
            const Topic& topic = topics[shown[i]];
            const int pageCount = int(topic.pages.size());
            QByteArray entry =
                "<< /Title " + pdf::textString(topic.name) + " /Parent " + root.text() + " /Dest " +
                dest(m_pageSheet[shown[i]][0]) + " /First " + ref(item[i] + 1) + " /Last " +
                ref(item[i] + pageCount) + " /Count " + QByteArray::number(-pageCount);
            if (i > 0)
                entry += " /Prev " + ref(item[i - 1]);
            if (i + 1 < shown.size())
                entry += " /Next " + ref(item[i + 1]);
            file.write(file.reserve(), entry + " >>");
            for (int p = 0; p < pageCount; ++p) {
                QByteArray child = "<< /Title " + pdf::textString(topic.pages[size_t(p)].altkonu) +
                                   " /Parent " + ref(item[i]) + " /Dest " +
                                   dest(m_pageSheet[shown[i]][size_t(p)]);
                if (p > 0)
                    child += " /Prev " + ref(item[i] + p);
                if (p + 1 < pageCount)
                    child += " /Next " + ref(item[i] + p + 2);
                file.write(file.reserve(), child + " >>");
            }
        }
        return root;
    }

    // Each line of the contents becomes a link to the sheet it names: an
    // annotation over the line (from its name to its number) that opens the
    // sheet whole. Each contents sheet is written again with the links
    // added to its list.
    void writeContentsLinks(pdf::Update& file, const std::vector<pdf::Ref>& pages,
                            const std::vector<QByteArray>& contents,
                            std::vector<QByteArray>& links) {
        constexpr double pointsPerMm = 72.0 / mmPerInch;
        std::vector<double> tops;
        for (const QByteArray& sheet : contents) {
            static const QRegularExpression box(
                QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"
                               "\\s+([-\\d.]+)\\s*\\]"));
            const QRegularExpressionMatch m = box.match(QString::fromLatin1(sheet));
            tops.push_back(m.hasMatch() ? m.captured(4).toDouble() : 297 * pointsPerMm);
        }
        for (const ContentsLink& link : m_contentsLinks) {
            const double top = tops[size_t(link.contentsSheet)];
            const pdf::Ref annotation = file.reserve();
            file.write(annotation,
                       "<< /Type /Annot /Subtype /Link /Rect [" +
                           pdf::number(link.left * pointsPerMm) + ' ' +
                           pdf::number(top - (link.top + 6) * pointsPerMm) + ' ' +
                           pdf::number(190 * pointsPerMm) + ' ' +
                           pdf::number(top - link.top * pointsPerMm) + "] /Border [0 0 0] /Dest [" +
                           pages[size_t(link.sheet + m_contentsSheets)].text() + " /Fit] >>");
            QByteArray& list = links[size_t(link.contentsSheet)];
            list += (list.isEmpty() ? "" : " ") + annotation.text();
        }
        for (size_t c = 0; c < contents.size(); ++c)
            file.write(pages[c], pdf::withKey(contents[c], "/Annots", "[" + links[c] + "]"));
    }

    // A line of the contents: its contents sheet, where it starts (in
    // millimetres from the sheet's top left) and the sheet it names.
    struct ContentsLink {
        int contentsSheet;
        double left;
        double top;
        int sheet;
    };

    Options m_options;
    std::vector<ContentsLink> m_contentsLinks;
    QTemporaryFile m_raw;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    QImage m_screen;
    const std::vector<Topic>* m_topics = nullptr;
    // For each topic, the sheet (from 0, without the contents) each page starts on.
    std::vector<std::vector<int>> m_pageSheet;
    int m_contentsSheets = 0;
    int m_sheets = 0;
    int m_extraSheets = 0;
};

} // namespace

std::unique_ptr<Sink> makePdfSink(const Options& options) {
    return std::make_unique<PdfSink>(options);
}

} // namespace bookexport::detail
