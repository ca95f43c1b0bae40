// Spell checking's costs on Turkish text.
//
// - keystroke: one character typed into a shown editor holding a 100 KB and
//   a 1 MB page (a word of five letters, then a blank, over and over, in the
//   middle of the page), with spell checking on and off; the time is the
//   insertion and the event loop's turn after it, median and 95th
//   percentile of 600 keystrokes. The same on pages that are one paragraph
//   each (60 keystrokes: Qt lays the whole paragraph out again on every
//   key, with spell checking on or off).
// - shown page: a 1 MB page put in the editor, until its last paragraph is
//   marked; also the longest single turn of the event loop meanwhile, the
//   most a key pressed then waits.
// - words per second: the dictionary's verdicts on every word of the 1 MB
//   page, without the controller's memory of words already judged.
//
// Usage: bench_spell [rounds]  (default 3; the medians of the rounds are
// printed).
#include "platform/application.h"
#include "platform/messagedlg.h"
#include "platform/programpaths.h"
#include "richedit/richedit.h"
#include "spell/marks.h"
#include "spell/spellcontroller.h"
#include "spell/speller.h"
#include "spell/wordscanner.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const kStems[] = {"kitap", "sayfa", "konu", "göz",    "öğrenci", "yazı",  "çiçek",
                              "ev",    "okul",  "masa", "defter", "kalem",   "şehir", "yol",
                              "gün",   "söz",   "ağaç", "deniz",  "kapı",    "köprü", "bahçe"};
const char* const kSuffixes[] = {
    "",     "ler",     "lar",     "de",   "da",   "den",   "dan",   "i",      "ı",      "e",
    "a",    "in",      "ın",      "imiz", "ımız", "lerde", "larda", "lerden", "lardan", "deki",
    "daki", "dekiler", "dakiler", "le",   "la",   "ci",    "cı",    "lik",    "lık",    "siz"};
const char* const kWords[] = {"ve",  "bir",           "bu",        "ile",      "için",   "ama",
                              "çok", "İstanbul'da",   "Ankara'ya", "güzel",    "ışık",   "1923",
                              "3,5", "www.ornek.org", "TBMM",      "gözlükçü", "kitapp", "yazıı"};

// Turkish-like text of about the size in UTF-8 bytes: paragraphs of 300 to
// 700 characters; stems with endings, common words, numbers, an address,
// abbreviations and a few mistakes (about 3 in 100 words are wrong).
QString makeText(qsizetype bytes, const spell::Speller& dictionary) {
    QString text;
    unsigned seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    qsizetype size = 0;
    while (size < bytes) {
        const int length = 300 + int(next() % 400);
        QString paragraph;
        while (paragraph.size() < length) {
            if (next() % 3 == 0) {
                paragraph += QString::fromUtf8(kWords[next() % std::size(kWords)]) + u' ';
                continue;
            }
            const QString stem = QString::fromUtf8(kStems[next() % std::size(kStems)]);
            const QString word = stem + QString::fromUtf8(kSuffixes[next() % std::size(kSuffixes)]);
            // Endings that do not fit the stem are left off, as a writer
            // would; about one word in a hundred gets a typing mistake.
            QString written = dictionary.isCorrect(word) ? word : stem;
            if (next() % 100 == 0)
                written += written.right(1);
            paragraph += written;
            paragraph += u' ';
        }
        size += paragraph.toUtf8().size() + 1;
        text += paragraph + u'\n';
    }
    text.chop(1);
    return text;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

struct Scene {
    QMainWindow window;
    richedit::RichEdit* editor = nullptr;
    spell::SpellController* spell = nullptr;
    Scene() {
        editor = new richedit::RichEdit(&window);
        window.setCentralWidget(editor);
        spell = new spell::SpellController(editor, &window);
        window.resize(1000, 700);
        window.show();
    }
    void waitIdle() const {
        while (!spell->isIdle() || !spell->isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Until Qt has laid the whole page out (it does so in steps after the
    // page is shown).
    bool laidOut() const {
        const QTextBlock last = editor->document()->lastBlock();
        return last.layout() && last.layout()->lineCount() > 0;
    }
    void waitLaidOut() const {
        while (!laidOut())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Shows a page as the page editor does: a new document put in place.
    void show(const QString& text) const {
        QTextDocument* page = editor->createDocument();
        page->setPlainText(text);
        editor->showDocument(page);
    }
};

// The text as one paragraph.
QString oneParagraph(QString text) {
    text.replace(u'\n', u' ');
    return text;
}

// Times the keystrokes in microseconds.
std::vector<double> typeKeys(Scene& s, int keys) {
    QTextDocument* document = s.editor->document();
    QTextCursor c(document->findBlockByNumber(document->blockCount() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    s.editor->setTextCursor(c);
    s.editor->ensureCursorVisible();
    QCoreApplication::processEvents();
    std::vector<double> times;
    const QString word = QStringLiteral("kitap ");
    QElapsedTimer clock;
    for (int i = 0; i < keys; ++i) {
        clock.start();
        QTextCursor cursor = s.editor->textCursor();
        cursor.insertText(word.mid(i % word.size(), 1));
        s.editor->setTextCursor(cursor);
        QCoreApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e3);
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    platform::setUnattended(true);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QTemporaryDir settings;
    setIniFileNameForTests(settings.filePath(QStringLiteral("Sarmalkent.ini")));

    if (!spell::Speller::installedLanguages().contains(QStringLiteral("tr_TR"))) {
        std::printf("The Turkish dictionary (hunspell-tr) is not installed.\n");
        return 1;
    }
    const auto dictionary = spell::Speller::load(QStringLiteral("tr_TR"));
    const QString page100k = makeText(100 << 10, *dictionary);
    const QString page1m = makeText(1 << 20, *dictionary);

    Scene s;
    s.waitIdle();

    const QString paragraph100k = oneParagraph(page100k);
    const QString paragraph1m = oneParagraph(page1m);
    struct Case {
        const char* name;
        const QString* text;
        int keys;
    };
    const Case cases[] = {{"100 KB", &page100k, 600},
                          {"1 MB", &page1m, 600},
                          {"100 KB, one paragraph", &paragraph100k, 60},
                          {"1 MB, one paragraph", &paragraph1m, 60}};
    std::printf("keystroke, microseconds (median / 95th percentile)\n");
    for (const auto& [name, text, keys] : cases) {
        std::vector<double> onMedian, offMedian, onP95, offP95;
        for (int r = 0; r < rounds; ++r) {
            for (const bool on : {true, false}) {
                s.spell->setOn(on);
                s.show(*text);
                s.waitIdle();
                s.waitLaidOut();
                const std::vector<double> times = typeKeys(s, keys);
                (on ? onMedian : offMedian).push_back(median(times));
                (on ? onP95 : offP95).push_back(percentile95(times));
            }
        }
        std::printf("  %-22s on %9.1f / %9.1f   off %9.1f / %9.1f   ratio of medians %.2f\n", name,
                    median(onMedian), median(onP95), median(offMedian), median(offP95),
                    median(onMedian) / median(offMedian));
    }

    s.spell->setOn(true);
    std::vector<double> whole, longest;
    for (int r = 0; r < rounds; ++r) {
        // A new controller's memory of judged words would make later rounds
        // cheaper: each round uses a fresh one.
        Scene fresh;
        fresh.waitIdle();
        QElapsedTimer clock;
        clock.start();
        fresh.show(page1m);
        double worst = 0;
        while (!fresh.spell->isIdle()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            worst = std::max(worst, double(turn.nsecsElapsed()) / 1e6);
        }
        whole.push_back(double(clock.nsecsElapsed()) / 1e6);
        longest.push_back(worst);
        int marks = 0;
        for (QTextBlock b = fresh.editor->document()->begin(); b.isValid(); b = b.next())
            marks += int(spell::marksOf(b).size());
        if (r == 0)
            std::printf("1 MB page: %d paragraphs, %d words marked\n",
                        fresh.editor->document()->blockCount(), marks);
    }
    std::printf("shown 1 MB page wholly marked: %.0f ms (longest event-loop turn %.1f ms)\n",
                median(whole), median(longest));

    // What Qt alone takes to lay the page out, spell checking off: its own
    // layout steps are the longest turns, with or without the marks.
    std::vector<double> layoutOff, longestOff, layoutOn, longestOn;
    for (int r = 0; r < rounds; ++r) {
        for (const bool on : {false, true}) {
            Scene fresh;
            fresh.spell->setOn(on);
            fresh.waitIdle();
            QElapsedTimer clock;
            clock.start();
            fresh.show(page1m);
            double worst = 0;
            while (!fresh.laidOut() || !fresh.spell->isIdle()) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                worst = std::max(worst, double(turn.nsecsElapsed()) / 1e6);
            }
            (on ? layoutOn : layoutOff).push_back(double(clock.nsecsElapsed()) / 1e6);
            (on ? longestOn : longestOff).push_back(worst);
        }
    }
    std::printf("shown 1 MB page laid out and marked: on %.0f ms (longest turn %.1f ms), "
                "off %.0f ms (longest turn %.1f ms)\n",
                median(layoutOn), median(longestOn), median(layoutOff), median(longestOff));

    const auto speller = spell::Speller::load(QStringLiteral("tr_TR"));
    QStringList words;
    for (const QString& paragraph : page1m.split(u'\n'))
        for (const spell::Word& w : spell::scanWords(paragraph))
            words << w.text;
    QStringList distinct = words;
    distinct.removeDuplicates();
    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        int right = 0;
        for (const QString& w : std::as_const(words))
            right += speller->isCorrect(w) ? 1 : 0;
        rates.push_back(words.size() / (double(clock.nsecsElapsed()) / 1e9));
        if (r == 0)
            std::printf("dictionary: %lld words (%lld distinct), %d right\n",
                        qlonglong(words.size()), qlonglong(distinct.size()), right);
    }
    std::printf("words checked per second (Turkish, no memory of earlier words): %.0f\n",
                median(rates));
    return 0;
}
