#pragma once

#include <QByteArrayList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

namespace spell {

// One Hunspell dictionary with the rules of its language on top: words in
// capitals are also tried in the language's title and lower case (Turkish
// case for Turkish), and a Turkish word built on "-ki" ("kitaplarımızdakilerden")
// is right when its part up to "-ki" is and a known ending follows.
// Any thread may use it: the lookups take turns.
class Speller {
public:
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    // The folders searched for dictionaries (.aff and .dic side by side).
    static QStringList dictionaryFolders();
    static void setDictionaryFoldersForTests(const QStringList& folders);
    // The installed dictionaries' language codes ("tr_TR", "en_US"):
    // Turkish first, English next, the others in name order.
    static QStringList installedLanguages();
    // The language's name for the user ("Türkçe").
    static QString languageName(const QString& code);

    // Loads the dictionary, or gives the one already loaded; null when it
    // is not installed or cannot be read. Blocks for a second or so the
    // first time.
    static std::shared_ptr<Speller> load(const QString& code);
    // Loads on a worker thread and calls done on the context's thread;
    // nothing is called once the context is gone.
    static void loadAsync(const QString& code, QObject* context,
                          std::function<void(std::shared_ptr<Speller>)> done);

    QString language() const { return m_language; }
    bool isTurkish() const { return m_turkish; }

    // The word (apostrophes plain) as the dictionary and its rules judge it.
    bool isCorrect(const QString& word) const;
    // The same, or nothing at once when another thread is using the
    // dictionary (a long search for suggestions, say).
    std::optional<bool> tryIsCorrect(const QString& word) const;
    // Up to max corrections, the likeliest first, in the word's case.
    QStringList suggestions(const QString& word, int max = 7) const;

    // An empty dictionary of the same language and endings, for the user's
    // and the program's own words; null when it cannot be made.
    std::unique_ptr<Speller> ownWords() const;
    // Adds a word to this dictionary, with the endings the dictionary gives
    // a model word that ends like it (for Turkish: a proper name or not, by
    // its last vowel and whether it ends in a vowel, a voiceless or a
    // voiced letter), as far as the dictionary's endings reach. A Turkish
    // proper name also takes the common endings after an apostrophe
    // ("Sarmalkent'te"), which the dictionary's models seldom have.
    void add(const QString& word);
    // The model word add() takes for a word; empty when there is none.
    QString modelFor(const QString& word) const;

    QString lower(const QString& text) const;
    QString title(const QString& text) const;
    QString upper(const QString& text) const;

private:
    Speller() = default;
    bool spell(const QString& word) const;
    bool judge(const QString& word) const;
    bool kiForm(const QString& word) const;
    bool addedName(const QString& word) const;

    mutable QMutex m_mutex;
    std::unique_ptr<Hunspell> m_hunspell;
    // The dictionary's files, and its entries of the model words.
    QString m_base;
    QByteArrayList m_modelEntries;
    // The proper names add() took.
    QSet<QString> m_names;
    std::unique_ptr<QStringEncoder> m_encoder;
    std::unique_ptr<QStringDecoder> m_decoder;
    QString m_language;
    bool m_turkish = false;
};

} // namespace spell
