#pragma once

#include "spell/wordscanner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QPoint;
class QTextBlock;
class QTextDocument;
class QTimer;

namespace richedit {
class RichEdit;
} // namespace richedit

namespace spell {

class Speller;

// Spell checking as the user types: the "Yazım denetimi" command, the
// marks of misspelt words in the page editor, and the spelling items of the
// editor's popup menu (suggestions, "Sözlüğe ekle", "Yoksay").
//
// On the typing path only the paragraphs an edit touched are looked at, and
// only a few milliseconds go to words not judged before; what is left, and a
// newly shown page, is marked in short idle steps, the visible part first.
// The word being typed is marked once the caret leaves it.
class SpellController : public QObject {
    Q_OBJECT
public:
    SpellController(richedit::RichEdit* editor, QObject* parent);
    ~SpellController() override;

    // Time a typing step may spend on words not judged before.
    static constexpr int typingBudgetMs = 3;
    // Time of one idle step.
    static constexpr int idleStepMs = 8;
    // Paragraphs longer than this have only the words around an edit
    // judged again on the typing path.
    static constexpr int kLongParagraph = 2000;
    // How far from an edit words are judged again in a long paragraph.
    static constexpr int kContext = 40;
    // Suggestions shown at most.
    static constexpr int maxSuggestions = 7;
    // The package that brings the Turkish dictionary.
    static QString dictionaryPackage() { return QStringLiteral("hunspell-tr"); }

    // True when some dictionary is installed; without one the command is
    // off and disabled.
    bool isAvailable() const { return !m_languages.isEmpty(); }
    // On by default when a Turkish dictionary is installed.
    bool defaultOn() const;
    bool isOn() const { return m_on; }
    void setOn(bool on);
    // The installed dictionaries, Turkish first, and the one in use.
    QStringList languages() const { return m_languages; }
    QString language() const { return m_language; }
    void setLanguage(const QString& code);

    // True when the dictionary is loaded and the page wholly marked.
    bool isIdle() const;
    bool isLoaded() const { return m_speller != nullptr; }

    // The user's own words, one a line, beside the settings file.
    static QString personalListPath();
    // The program's own words (its name and the words of its texts and user
    // guide that the dictionary lacks), one a line in a UTF-8 file installed
    // in the program's data folder, or beside the executable in a build.
    static QString programWordListPath();
    // Tests name another list; an empty path means none.
    static void setProgramWordListForTests(const QString& path);
    static void useInstalledProgramWordList();
    // Is the word right for the dictionary, the user's words and this
    // session's ignored words?
    bool isCorrect(const QString& word);

    // Puts the spelling items for the word at the point (the editor's
    // viewport's coordinates) at the top of the popup menu. Each item it
    // adds carries the "spellItem" property.
    void fillPopup(QMenu* menu, const QPoint& pos);

    // Marks the whole page again, visible part first.
    void remarkPage();

Q_SIGNALS:
    // The dictionary is loaded, or the page is wholly marked.
    void loaded();
    void pageMarked();

private:
    enum class Verdict { Right, Wrong, Unknown };
    struct PageCheck;

    void load();
    void watchDocument();
    void contentsChange(int position, int removed, int added);
    void caretMoved();
    void idleStep();
    // Judges the page's words on a worker; the idle steps then only put the
    // marks in place, on paragraphs not laid out yet first.
    void checkPageOnWorker();
    void pageChecked(const std::shared_ptr<const PageCheck>& check);
    // Puts the worker's marks on the block; false when its text changed.
    bool applyChecked(const QTextBlock& block);
    void markBlock(const QTextBlock& block, bool typing);
    void setPending(const QTextBlock& block);
    bool isPending(const QTextBlock& block) const;
    void clearMarks();
    Verdict judge(const QString& word, bool mayLookUp);
    // The misspelt words of the block's text from..to (positions in the
    // block); unknown tells whether some word was left unjudged.
    QList<Word> misspeltIn(const QTextBlock& block, int from, int to, bool typing, bool* unknown);
    // Judges the words around an edit of a long paragraph again (at, removed
    // and added as the edit's, at in the block) and moves the other marks
    // with the text.
    void markAround(const QTextBlock& block, int at, int removed, int added);
    std::pair<int, int> wordAt(const QTextBlock& block, int positionInBlock, Word* word) const;
    // Makes the dictionary of the user's words, with their endings.
    void makeOwnWords();
    void readPersonalList();
    void addToPersonalList(const QString& word);
    void ignore(const QString& word);
    void replaceWord(int position, int length, const QString& with);

    richedit::RichEdit* m_editor;
    QPointer<QTextDocument> m_document;
    QAction* YazimDenetimi1 = nullptr;
    QTimer* m_idle = nullptr;
    std::shared_ptr<Speller> m_speller;
    // The user's words with their endings.
    std::unique_ptr<Speller> m_own;
    QStringList m_languages;
    QString m_language;
    bool m_on = false;
    bool m_loading = false;

    QHash<QString, bool> m_verdicts;
    QSet<QString> m_personal; // lower case
    QSet<QString> m_ignored;

    // Blocks marked before this generation are marked again.
    int m_generation = 1;
    // The idle steps go on from here; -1 when nothing waits.
    int m_scanFrom = -1;
    // The worker's judgement of the page for this generation: awaited while
    // m_checking, then applied, from m_cheapFrom on paragraphs not laid out
    // yet.
    bool m_checking = false;
    std::shared_ptr<const PageCheck> m_check;
    int m_cheapFrom = 0;
    // Paragraphs laid out already and far from the view keep waiting for
    // their marks until scrolling brings them near: marking one makes Qt lay
    // out the page up to it again, a long wait on a long page.
    bool m_deferred = false;
    bool nearView(const QTextBlock& block) const;
    // The caret's place right after typing in a word: that word is not yet
    // marked. -1 when the last change was no typing.
    int m_typingAt = -1;
    QElapsedTimer m_turn;
    qint64 m_turnSpent = 0;
};

} // namespace spell
