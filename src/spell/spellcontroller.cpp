/*
 * Marks misspelt words in the rich-text editor as the user types and in short idle steps. A load
 * brings in the dictionary; remarkPage then starts a new generation, which makes every paragraph
 * pending, and hands copies of the text to a worker thread. The idle timer applies the worker's
 * result or judges paragraphs itself, visible ones first. Edits go through contentsChange, and
 * caretMoved judges the word just finished once the caret leaves it. Verdicts come from judge,
 * which tries the user's words, then a cache, then the dictionaries. The context menu offers
 * suggestions and lets the user add or ignore a word.
 */
#include "spell/spellcontroller.h"

#include "platform/application.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/programpaths.h"
#include "richedit/richedit.h"
#include "spell/marks.h"
#include "spell/speller.h"
#include "spell/turkishcase.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace spell {

namespace {

// What a paragraph's marks were made for.
class BlockMark : public QTextBlockUserData {
public:
    explicit BlockMark(int generation) : generation(generation) {}
    // Compared with m_generation by isPending. setPending stores 0 here to ask for another look at
    // the paragraph.
    int generation;
};

const char* const kSpellItem = "spellItem";

} // namespace

// A page's paragraphs as the worker saw them, and the words in each that
// the dictionary rejects.
struct SpellController::PageCheck {
    int generation = 0;
    // texts and wrong run in parallel: wrong[i] holds the rejected words of texts[i]. An empty
    // texts means the check failed, so applyChecked finds nothing to use.
    QStringList texts;
    QList<QList<Word>> wrong;
    // Each different accepted word once, for the verdict cache.
    QStringList right;
};

SpellController::SpellController(richedit::RichEdit* editor, QObject* parent)
    : QObject(parent), m_editor(editor) {
    m_languages = Speller::installedLanguages();
    // Empty when no dictionary is installed; load() then returns without doing anything.
    m_language = m_languages.value(0);
    m_on = defaultOn();

    YazimDenetimi1 = new QAction(QStringLiteral("Yazım Denetimi"), this);
    YazimDenetimi1->setObjectName(QStringLiteral("YazimDenetimi1"));
    YazimDenetimi1->setCheckable(true);
    // Set before toggled is connected, so this does not run setOn while the object is still being
    // built.
    YazimDenetimi1->setChecked(m_on);
    if (isAvailable()) {
        platform::setHint(YazimDenetimi1, QStringLiteral("Yanlış yazılan sözcükleri işaretle"),
                          false);
    } else {
        YazimDenetimi1->setEnabled(false);
        platform::setHint(YazimDenetimi1,
                          QStringLiteral("Yazım denetimi için sözlük kurulu "
                                         "değil: \"%1\" paketini kurun")
                              .arg(dictionaryPackage()),
                          false);
    }
    connect(YazimDenetimi1, &QAction::toggled, this,
            platform::guarded(this, &SpellController::setOn));

    m_idle = new QTimer(this);
    m_idle->setObjectName(QStringLiteral("SpellIdleTimer"));
    // An interval of 0 fires whenever the event loop has nothing else to handle, so marking goes
    // on between the user's events. Each idleStep keeps its own time limit.
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, platform::guarded(this, &SpellController::idleStep));

    readPersonalList();
    watchDocument();
    connect(m_editor, &richedit::RichEdit::documentReplaced, this,
            platform::guarded(this, &SpellController::watchDocument));
    connect(m_editor, &QTextEdit::cursorPositionChanged, this,
            platform::guarded(this, &SpellController::caretMoved));
    // Scrolling shows paragraphs that may still wait for their marks.
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The last scan ended but skipped paragraphs far from the view. Starting over at 0 is
        // cheap, because paragraphs already marked in this generation are not pending and are
        // passed over.
        if (m_deferred && m_scanFrom < 0) {
            m_deferred = false;
            m_scanFrom = 0;
        }
        if (m_scanFrom >= 0 && !m_idle->isActive())
            m_idle->start();
    });
    if (m_on)
        load();
}

SpellController::~SpellController() = default;

// True when some installed code starts with "tr", such as "tr_TR"; with other dictionaries alone,
// checking starts switched off.
bool SpellController::defaultOn() const {
    return std::any_of(m_languages.begin(), m_languages.end(),
                       [](const QString& code) { return code.startsWith(QStringLiteral("tr")); });
}

// Keeps the menu item and m_on in step. When they differ, setChecked calls this method again
// through toggled; that inner call does the work, and the outer one then finds m_on already equal
// and returns. Without a dictionary, a request to switch on becomes off.
void SpellController::setOn(bool on) {
    on = on && isAvailable();
    if (YazimDenetimi1->isChecked() != on)
        YazimDenetimi1->setChecked(on); // comes back here through toggled
    if (m_on == on)
        return;
    m_on = on;
    if (!m_on) {
        m_idle->stop();
        m_scanFrom = -1;
        // A worker may still be running. With m_checking false, pageChecked drops its result
        // instead of bringing marks back.
        m_checking = false;
        m_check.reset();
        clearMarks();
        return;
    }
    // The dictionary stays in memory while checking is off, so switching on again needs just a new
    // pass over the page.
    if (m_speller)
        remarkPage();
    else
        load();
}

// Ignores codes that are not installed. Cached verdicts belong to the old dictionary and are
// dropped with it. If a load is already running, load() returns at once, and that load's callback
// sees the changed code and starts the right one.
void SpellController::setLanguage(const QString& code) {
    if (!m_languages.contains(code) || code == m_language)
        return;
    m_language = code;
    m_speller.reset();
    m_verdicts.clear();
    clearMarks();
    if (m_on)
        load();
}

// Switched off counts as idle. Switched on without a loaded dictionary does not, even when no load
// is running.
bool SpellController::isIdle() const {
    return !m_on || (m_speller && m_scanFrom < 0 && !m_loading);
}

void SpellController::load() {
    if (m_language.isEmpty() || m_loading)
        return;
    m_loading = true;
    const QString code = m_language;
    Speller::loadAsync(code, this, [this, code](std::shared_ptr<Speller> speller) {
        platform::runGuarded([&] {
            m_loading = false;
            // The language changed during the load, so this dictionary is thrown away and the
            // current language is loaded, if checking is still on.
            if (code != m_language) {
                if (m_on)
                    load();
                return;
            }
            // May be null when the load failed: makeOwnWords then clears m_own, and the page is
            // not marked. loaded() is sent in both cases.
            m_speller = std::move(speller);
            m_verdicts.clear();
            makeOwnWords();
            Q_EMIT loaded();
            if (m_on && m_speller)
                remarkPage();
        });
    });
}

QString SpellController::personalListPath() {
    return QFileInfo(IniFileName()).dir().filePath(QStringLiteral("Sozluk.txt"));
}

namespace {

// The flag is separate from the path so that an overriding empty path can mean "no list at all",
// which makeOwnWords respects.
struct ProgramWordList {
    bool overridden = false;
    QString path;
};

ProgramWordList& programWordList() {
    static ProgramWordList list;
    return list;
}

} // namespace

// An override wins, then the installed data file if it exists, then the file beside the program,
// whose existence is not checked here.
QString SpellController::programWordListPath() {
    if (programWordList().overridden)
        return programWordList().path;
    const QString name = QStringLiteral("Kelimeler.txt");
    const QString installed = installedDataPath(name);
    if (QFileInfo::exists(installed))
        return installed;
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void SpellController::setProgramWordListForTests(const QString& path) {
    programWordList() = {true, path};
}

void SpellController::useInstalledProgramWordList() {
    programWordList() = {};
}

// Rebuilds the extra dictionary from the program's list and the personal words; it runs after each
// load because m_own comes from the speller. In the program's list, blank lines and lines starting
// with "#" are skipped, and trimming also removes the "\r" of Windows line ends.
void SpellController::makeOwnWords() {
    m_own = m_speller ? m_speller->ownWords() : nullptr;
    if (!m_own)
        return;
    // The program's words go in as the user's do, so they take their endings.
    const QString programList = programWordListPath();
    if (QFile file(programList); !programList.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const QString word = line.trimmed();
            if (!word.isEmpty() && !word.startsWith(u'#'))
                m_own->add(word);
        }
    }
    for (const QString& word : std::as_const(m_personal))
        m_own->add(word);
}

// A file that cannot be opened just means no personal words. Unlike in the program's list, a line
// starting with "#" is taken as a word here.
void SpellController::readPersonalList() {
    QFile file(personalListPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (!line.isEmpty())
            m_personal.insert(line);
    }
}

// The word is written to the file first and counts as known only after that succeeded, so a failed
// write throws with the sets and marks unchanged.
void SpellController::addToPersonalList(const QString& word) {
    QFile file(personalListPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw platform::Error(
            QStringLiteral("\"%1\" sözlüğe eklenemedi: %2").arg(word, file.errorString()));
    // A list that does not end with a line break gets one first.
    QByteArray line;
    // Without this, adding "buz" to a file ending in "kar" would store the single word "karbuz".
    if (file.size() > 0) {
        QFile reader(personalListPath());
        if (reader.open(QIODevice::ReadOnly) && reader.seek(reader.size() - 1) &&
            reader.read(1) != "\n")
            line += '\n';
    }
    line += word.toUtf8() + '\n';
    if (file.write(line) != line.size() || !file.flush())
        throw platform::Error(
            QStringLiteral("\"%1\" sözlüğe eklenemedi: %2").arg(word, file.errorString()));
    m_personal.insert(word);
    if (m_own)
        m_own->add(word);
    // Forms of the word judged wrong before may be right now.
    m_verdicts.clear();
    remarkPage();
}

// Covers this exact spelling and writes no file. The cache need not be cleared, since judge looks
// at m_ignored before the cached verdicts.
void SpellController::ignore(const QString& word) {
    m_ignored.insert(word);
    remarkPage();
}

// Looks the word up if needed, so Unknown can come back only when no dictionary is loaded; the
// word then counts as correct.
bool SpellController::isCorrect(const QString& word) {
    return judge(word, true) != Verdict::Wrong;
}

// The user's sets are tried before the cache, so a word added or ignored later overrides a cached
// "wrong". The cache holds only what the dictionary and m_own said. With mayLookUp false, a word
// not in the cache gives Unknown instead of a slow lookup.
SpellController::Verdict SpellController::judge(const QString& word, bool mayLookUp) {
    if (!m_speller)
        return Verdict::Unknown;
    if (m_ignored.contains(word) || m_personal.contains(word))
        return Verdict::Right;
    // The user's words also count at a sentence's start and in capitals.
    const QString lower = m_speller->lower(word);
    if (lower != word && m_personal.contains(lower))
        return Verdict::Right;
    // With "Ankara" in the personal list, the text "ANKARA" is accepted here: its lower-case form
    // is not in the list, but its title form is.
    if (isAllUpper(word) && m_personal.contains(m_speller->title(word)))
        return Verdict::Right;
    if (auto it = m_verdicts.constFind(word); it != m_verdicts.constEnd())
        return *it ? Verdict::Right : Verdict::Wrong;
    if (!mayLookUp)
        return Verdict::Unknown;
    const bool right = m_speller->isCorrect(word) || (m_own && m_own->isCorrect(word));
    m_verdicts.insert(word, right);
    return right ? Verdict::Right : Verdict::Wrong;
}

void SpellController::watchDocument() {
    QTextDocument* document = m_editor->document();
    // The same document is not connected twice, which would judge each edit twice.
    if (document == m_document)
        return;
    m_document = document;
    // The remembered position belonged to the previous document.
    m_typingAt = -1;
    connect(document, &QTextDocument::contentsChange, this,
            platform::guarded(this, &SpellController::contentsChange));
    if (m_on && m_speller)
        remarkPage();
}

void SpellController::remarkPage() {
    if (!m_on || !m_speller || !m_document)
        return;
    // A new generation makes all paragraphs pending without touching them. Their old marks stay on
    // screen until each one is judged again, so the page does not flicker.
    ++m_generation;
    m_scanFrom = 0;
    m_deferred = false;
    checkPageOnWorker();
    m_idle->start();
}

void SpellController::checkPageOnWorker() {
    m_check.reset();
    m_cheapFrom = 0;
    m_checking = true;
    QStringList texts;
    texts.reserve(m_document->blockCount());
    // The texts are copied here because a QTextDocument must not be read from another thread while
    // the user may be editing it.
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    const QPointer<SpellController> self(this);
    QThreadPool::globalInstance()->start(
        [self, texts = std::move(texts), speller = m_speller, generation = m_generation] {
            // The lambda's own shared pointer keeps the dictionary alive even if setLanguage drops
            // m_speller meanwhile. Only this dictionary is asked, not the user's words, so its
            // rejections are provisional.
            auto check = std::make_shared<PageCheck>();
            check->generation = generation;
            try {
                // Each different word is looked up once, however often the page repeats it.
                QHash<QString, bool> seen;
                check->wrong.reserve(texts.size());
                for (const QString& text : texts) {
                    QList<Word> wrong;
                    for (const Word& word : scanWords(text)) {
                        auto it = seen.constFind(word.text);
                        if (it == seen.constEnd()) {
                            it = seen.insert(word.text, speller->isCorrect(word.text));
                            if (*it)
                                check->right.append(word.text);
                        }
                        if (!*it)
                            wrong.append(word);
                    }
                    // Added even when empty, so that wrong keeps the same indexes as texts.
                    check->wrong.append(wrong);
                }
                check->texts = texts;
            } catch (...) {
                // Nothing is applied: the idle steps judge the page themselves.
                check->texts.clear();
            }
            // The result goes back through the application object, since the controller may be
            // gone by then; self is tested on the GUI thread, where the controller lives.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [self, check] {
                    if (self)
                        platform::runGuarded([&] { self->pageChecked(check); });
                });
        });
}

void SpellController::pageChecked(const std::shared_ptr<const PageCheck>& check) {
    // A newer pass has begun or checking was switched off, so this result no longer fits.
    if (check->generation != m_generation || !m_checking)
        return;
    m_checking = false;
    m_check = check;
    // The words found wrong are judged here again: the user's own words and
    // this session's ignored words may make them right.
    for (const QString& word : check->right)
        m_verdicts.insert(word, true);
    // idleStep stops its timer while it waits for the worker, so it must be started again here.
    if (m_scanFrom >= 0)
        m_idle->start();
}

// Uses the worker's result if the paragraph still has the text that was checked. After a paragraph
// is inserted, later numbers shift and the texts usually differ, so this returns false and the
// caller judges the paragraph itself. Equal text gives equal words, whichever paragraph it came
// from.
bool SpellController::applyChecked(const QTextBlock& block) {
    const int number = block.blockNumber();
    if (!m_check || number >= m_check->texts.size() || m_check->texts[number] != block.text())
        return false;
    QList<Word> misspelt;
    for (const Word& word : m_check->wrong[number])
        if (judge(word.text, true) == Verdict::Wrong)
            misspelt.append(word);
    // setUserData is not const, hence the copy; a QTextBlock is a handle, so the copy refers to
    // the same paragraph. The document owns the mark and deletes the one it replaces.
    QTextBlock(block).setUserData(new BlockMark(m_generation));
    setMarks(block, misspelt);
    return true;
}

void SpellController::clearMarks() {
    if (!m_document)
        return;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        setMarks(block, {});
        // No user data counts as pending, so a later pass marks the paragraph anew.
        block.setUserData(nullptr);
    }
}

bool SpellController::isPending(const QTextBlock& block) const {
    const auto* mark = static_cast<const BlockMark*>(block.userData());
    return !mark || mark->generation != m_generation;
}

void SpellController::setPending(const QTextBlock& block) {
    QTextBlock(block).setUserData(new BlockMark(0));
    // m_scanFrom is a character position, -1 when no scan is under way. It moves back but not
    // forward here: with a scan at 500, a paragraph at 120 sets it to 120, while one at 800 leaves
    // it alone.
    if (m_scanFrom < 0 || block.position() < m_scanFrom)
        m_scanFrom = block.position();
    if (!m_idle->isActive())
        m_idle->start();
}

// Judges the words between from and to, which are offsets in the block, and returns them with
// block offsets. Sets *unknown when a word was left unjudged; otherwise leaves it as it was.
QList<Word> SpellController::misspeltIn(const QTextBlock& block, int from, int to, bool typing,
                                        bool* unknown) {
    QList<Word> misspelt;
    const QString text = block.text();
    const QList<Word> words = scanWords(QStringView(text).mid(from, to - from));
    const int blockStart = block.position() + from;
    // The word the caret is typing in is judged once it is finished.
    const int typingAt =
        m_typingAt >= 0 && m_editor->textCursor().position() == m_typingAt ? m_typingAt : -1;
    for (Word word : words) {
        // Both ends count as inside the word, so a caret right after its last letter still means
        // it is being typed.
        if (typingAt >= 0 && typingAt >= blockStart + word.start &&
            typingAt <= blockStart + word.start + word.length)
            continue;
        // m_turn was started by the edit or caret move. Once the budget is used up, only cached
        // verdicts are taken, so typing does not wait for the dictionary.
        const bool mayLookUp = !typing || m_turn.elapsed() < typingBudgetMs;
        switch (judge(word.text, mayLookUp)) {
        case Verdict::Wrong:
            // Words are found in the slice: with from 40, a word at 5 in the slice starts at 45 in
            // the block.
            word.start += from;
            misspelt.append(word);
            break;
        case Verdict::Unknown:
            *unknown = true;
            break;
        case Verdict::Right:
            break;
        }
    }
    return misspelt;
}

void SpellController::markBlock(const QTextBlock& block, bool typing) {
    if (!block.isValid())
        return;
    bool unknown = false;
    // length() counts the paragraph separator, which is not part of the text, hence the 1 taken
    // off.
    const QList<Word> misspelt = misspeltIn(block, 0, block.length() - 1, typing, &unknown);
    // Words already judged are still marked below; the idle steps come back for the rest.
    if (unknown)
        setPending(block);
    else
        QTextBlock(block).setUserData(new BlockMark(m_generation));
    setMarks(block, misspelt);
}

// Judges again only the words near an edit and moves the other marks along. at is an offset in the
// block, and removed and added are the character counts of the edit.
void SpellController::markAround(const QTextBlock& block, int at, int removed, int added) {
    const QString text = block.text();
    // The text around the edit, out to the blanks a little way off: no word
    // or address is cut in two.
    int from = std::clamp(at - kContext, 0, int(text.size()));
    while (from > 0 && !text[from - 1].isSpace())
        --from;
    int to = std::clamp(at + added + kContext, 0, int(text.size()));
    while (to < text.size() && !text[to].isSpace())
        ++to;
    // The marks kept from before follow the edit; those near it are judged
    // again.
    QList<Word> marks;
    const int shift = added - removed;
    const QList<QTextLayout::FormatRange> old = marksOf(block);
    // With one letter typed at 50, a mark starting at 80 moves to 81, one over 10 to 15 stays, and
    // one over 45 to 52 is dropped because the edit cut into it.
    for (const QTextLayout::FormatRange& range : old) {
        int start = range.start;
        if (start >= at + removed)
            start += shift;
        else if (start + range.length > at)
            continue;
        // Marks in the judged stretch are left out, or a word still wrong would be marked twice.
        if (start + range.length > from && start < to)
            continue;
        // The text may stay empty because setMarks reads only start and length.
        marks.append({start, range.length, QString()});
    }
    bool unknown = false;
    // A few words at most: looked up whatever the typing budget says.
    const QList<Word> near = misspeltIn(block, from, to, false, &unknown);
    marks += near;
    // setMarks compares the list with the old one in order, so unsorted marks would look like a
    // change and cause a needless repaint.
    std::sort(marks.begin(), marks.end(),
              [](const Word& a, const Word& b) { return a.start < b.start; });
    setMarks(block, marks);
}

void SpellController::contentsChange(int position, int removed, int added) {
    if (!m_on || !m_speller || !m_document || (removed == 0 && added == 0))
        return;
    // One character added or one removed is taken as typing. The caret is then expected at
    // position + added: 11 after typing at 10, or 10 after deleting there. Larger edits set no
    // typing position, so their words are judged at once.
    const bool typed = (removed == 0 && added == 1) || (removed == 1 && added == 0);
    m_typingAt = typed ? position + added : -1;
    m_turn.start();
    QTextBlock block = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + added);
    // In a long paragraph already marked, only the words around an edit
    // inside it are judged again.
    if (block == last && block.length() > kLongParagraph && !isPending(block)) {
        markAround(block, position - block.position(), removed, added);
        return;
    }
    // A long paste or a new text is left to the idle steps; typing marks
    // the paragraphs it touched now.
    int count = 0;
    for (; block.isValid(); block = block.next()) {
        // The first eight paragraphs are judged now, and the ninth and later ones wait.
        if (++count > 8)
            setPending(block);
        else
            markBlock(block, true);
        if (block == last)
            break;
    }
}

void SpellController::caretMoved() {
    if (m_typingAt < 0 || !m_document)
        return;
    // Typing moves the caret too; it then stands at the remembered position and the word is not
    // finished yet.
    if (m_editor->textCursor().position() == m_typingAt)
        return;
    // The text may have become shorter. characterCount() includes the last separator, so the last
    // valid position is one less.
    const int at = std::min(m_typingAt, m_document->characterCount() - 1);
    // Cleared before marking, so that misspeltIn no longer skips the word.
    m_typingAt = -1;
    if (m_on && m_speller) {
        m_turn.start();
        const QTextBlock block = m_document->findBlock(at);
        if (block.length() > kLongParagraph && !isPending(block))
            markAround(block, at - block.position(), 0, 0);
        else
            markBlock(block, true);
    }
}

// One short slice of work, run again by the timer until the scan ends. Each stage starts only when
// the ones before it have finished or have nothing to do, and a stage that runs out of time leaves
// its position for the next slice.
void SpellController::idleStep() {
    if (!m_on || !m_speller || !m_document || m_scanFrom < 0) {
        m_idle->stop();
        return;
    }
    QElapsedTimer step;
    step.start();
    // What is on the screen first.
    const QTextBlock top = m_editor->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock bottom =
        m_editor->cursorForPosition(m_editor->viewport()->rect().bottomRight()).block();
    // Starts from the top of the view in every step, so after scrolling the newly visible
    // paragraphs come first.
    for (QTextBlock block = top; block.isValid() && step.elapsed() < idleStepMs;
         block = block.next()) {
        if (isPending(block) && !applyChecked(block))
            markBlock(block, false);
        if (block == bottom)
            break;
    }
    // The rest waits for the worker's judgement.
    if (m_checking) {
        // pageChecked starts the timer again when the result arrives.
        m_idle->stop();
        return;
    }
    // Then the paragraphs Qt has not laid out yet, which take their marks
    // into their first layout at no cost: done before Qt reaches them, they
    // are laid out once only.
    if (m_check) {
        QTextBlock block = m_document->findBlock(m_cheapFrom);
        for (; block.isValid() && step.elapsed() < idleStepMs; block = block.next())
            if (isPending(block) && block.layout() && block.layout()->lineCount() == 0)
                applyChecked(block);
        // A valid block here means that time ran out, not that the end was reached.
        if (block.isValid()) {
            m_cheapFrom = block.position();
            return;
        }
        // No block lies at this position, so the following steps pass over this stage.
        m_cheapFrom = m_document->characterCount();
    }
    // Then the rest, from where the last step stopped, but for paragraphs
    // laid out already and far from the view.
    QTextBlock block = m_document->findBlock(m_scanFrom);
    while (block.isValid() && step.elapsed() < idleStepMs) {
        if (isPending(block)) {
            // New marks would make Qt lay this paragraph out again, so it waits until scrolling
            // brings it near.
            if (block.layout() && block.layout()->lineCount() > 0 && !nearView(block))
                m_deferred = true;
            else if (!applyChecked(block))
                markBlock(block, false);
        }
        block = block.next();
    }
    if (block.isValid()) {
        m_scanFrom = block.position();
        return;
    }
    // Set before pageMarked is sent, so that a receiver asking isIdle sees the scan as finished.
    m_scanFrom = -1;
    // Kept while paragraphs are deferred, since the scan that scrolling starts can still use the
    // worker's result.
    if (!m_deferred)
        m_check.reset();
    m_idle->stop();
    Q_EMIT pageMarked();
}

bool SpellController::nearView(const QTextBlock& block) const {
    // Within a screen's height above or below what is shown.
    const QRectF rect = m_document->documentLayout()->blockBoundingRect(block);
    const int top = m_editor->verticalScrollBar()->value();
    const int height = m_editor->viewport()->height();
    // With the view at 1000 and 600 high, paragraphs reaching into 400 to 2200 count as near: the
    // screen itself, 1000 to 1600, and 600 on each side.
    return rect.bottom() >= top - height && rect.top() <= top + 2 * height;
}

// Both ends of a word count as hits, and the first match wins. The returned start is a document
// position, while found->start is an offset in the block; -1 means there is no word here.
std::pair<int, int> SpellController::wordAt(const QTextBlock& block, int positionInBlock,
                                            Word* found) const {
    const QList<Word> words = scanWords(block.text());
    for (const Word& word : words) {
        if (positionInBlock >= word.start && positionInBlock <= word.start + word.length) {
            if (found)
                *found = word;
            return {block.position() + word.start, word.length};
        }
    }
    return {-1, 0};
}

void SpellController::replaceWord(int position, int length, const QString& with) {
    QTextCursor cursor(m_editor->document());
    // charFormat() describes the character before the cursor, so one step into the word gives the
    // format of its first letter. The replacement takes that format for its whole length.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    // One undo step brings the word back.
    cursor.beginEditBlock();
    cursor.insertText(with, format);
    cursor.endEditBlock();
    m_editor->setTextCursor(cursor);
}

// Puts the spelling entries above what the menu already holds, and adds nothing unless the word
// under pos is judged wrong.
void SpellController::fillPopup(QMenu* menu, const QPoint& pos) {
    if (!m_on || !m_speller || !menu)
        return;
    const QTextCursor at = m_editor->cursorForPosition(pos);
    const QTextBlock block = at.block();
    Word word;
    const auto [start, length] = wordAt(block, at.positionInBlock(), &word);
    if (start < 0 || judge(word.text, true) != Verdict::Wrong)
        return;
    // Null for an empty menu; insertAction then appends. Inserting each entry before this same
    // action keeps them in the order they are added.
    QAction* first = menu->actions().value(0);
    auto add = [&](const QString& text, const QString& name) {
        auto* item = new QAction(text, menu);
        item->setObjectName(name);
        item->setProperty(kSpellItem, true);
        menu->insertAction(first, item);
        return item;
    };
    QStringList suggestions;
    {
        // Hunspell may take a moment to find suggestions.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        suggestions = m_speller->suggestions(word.text, maxSuggestions);
        QApplication::restoreOverrideCursor();
    }
    // A read-only page disables the suggestions, while adding and ignoring stay possible because
    // they do not change the text.
    const bool editable = !m_editor->isReadOnly();
    const QString original = block.text().mid(start - block.position(), length);
    for (int i = 0; i < suggestions.size(); ++i) {
        const QString suggestion = suggestions[i];
        QAction* item = add(suggestion, QStringLiteral("SpellOneri%1").arg(i + 1));
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setEnabled(editable);
        connect(item, &QAction::triggered, this,
                platform::guarded([this, start, length, original, suggestion] {
                    // The page may have changed since the menu opened.
                    QTextCursor check(m_editor->document());
                    // Positions past the end are pulled back to the last valid one. If the text
                    // found there is no longer the original word, nothing is replaced.
                    check.setPosition(std::min(start, m_editor->document()->characterCount() - 1));
                    check.setPosition(
                        std::min(start + length, m_editor->document()->characterCount() - 1),
                        QTextCursor::KeepAnchor);
                    if (check.selectedText() == original)
                        replaceWord(start, length, suggestion);
                }));
    }
    if (suggestions.isEmpty())
        add(QStringLiteral("(Öneri yok)"), QStringLiteral("SpellOneriYok"))->setEnabled(false);
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setProperty(kSpellItem, true);
    menu->insertAction(first, separator);
    const QString text = word.text;
    connect(add(QStringLiteral("Sözlüğe ekle"), QStringLiteral("SozlugeEkle")), &QAction::triggered,
            this, platform::guarded([this, text] { addToPersonalList(text); }));
    connect(add(QStringLiteral("Yoksay"), QStringLiteral("Yoksay")), &QAction::triggered, this,
            platform::guarded([this, text] { ignore(text); }));
    auto* last = new QAction(menu);
    last->setSeparator(true);
    last->setProperty(kSpellItem, true);
    menu->insertAction(first, last);
}

} // namespace spell
