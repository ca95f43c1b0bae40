/*
 * Finds, loads and shares Hunspell dictionaries, judges words and offers corrections, with Turkish
 * rules tried when Hunspell itself says no. A background load runs the blocking load on a worker,
 * which fills a cache keyed by language code, and the waiting callbacks are then posted back to
 * the event loop. One mutex guards the cache and the list of loads; each dictionary has its own,
 * taken by the public calls that judge, suggest or add, while the private lookups rely on it being
 * held. The user's own words go into a second, small dictionary that borrows endings from model
 * words.
 */
#include "spell/speller.h"

#include "spell/turkishcase.h"
#include "spell/turkishendings.h"

#include <hunspell.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace spell {

namespace {

// An empty list means no override, and the standard folders are then used.
QStringList& folderOverride() {
    static QStringList folders;
    return folders;
}

// One loaded dictionary per language for the program's life: loading takes
// long, and every window uses the same.
QMutex& cacheMutex() {
    static QMutex mutex;
    return mutex;
}

// Null is never stored: a load that fails leaves no entry, so a later call looks at the disk
// again.
std::map<QString, std::shared_ptr<Speller>>& cache() {
    static std::map<QString, std::shared_ptr<Speller>> loaded;
    return loaded;
}

// The loads under way, one worker per language, and who waits for each.
struct Waiter {
    // Becomes null by itself when the object is destroyed, so a late answer can be dropped.
    QPointer<QObject> context;
    std::function<void(std::shared_ptr<Speller>)> done;
};
struct Loading {
    // Stays set after the worker ends. It is deleted by the next load of the same language or by
    // the routine run at program end.
    QThread* thread = nullptr;
    std::vector<Waiter> waiters;
};

std::map<QString, Loading>& loadings() {
    static std::map<QString, Loading> map;
    return map;
}

// Gives the path without its suffix, from the first folder that holds both files, so the folder
// order decides when a language is installed twice. Empty when no folder has the pair.
QString dictionaryBase(const QString& code) {
    for (const QString& folder : Speller::dictionaryFolders()) {
        const QString base = QDir(folder).filePath(code);
        if (QFileInfo::exists(base + QStringLiteral(".aff")) &&
            QFileInfo::exists(base + QStringLiteral(".dic")))
            return base;
    }
    return QString();
}

// The endings a Turkish "-ki" word takes after "ki"/"kü": plural, cases,
// the pronoun's n before a case.
bool isKiEnding(const QString& tail, bool rounded) {
    // The empty string stands for a word that ends in "ki" itself. These endings are accepted
    // after "kü" as well.
    static const QStringList plain = {QString(),
                                      QStringLiteral("ler"),
                                      QStringLiteral("leri"),
                                      QStringLiteral("lerin"),
                                      QStringLiteral("lere"),
                                      QStringLiteral("lerde"),
                                      QStringLiteral("lerden"),
                                      QStringLiteral("lerle"),
                                      QStringLiteral("lerce"),
                                      QStringLiteral("lerdir"),
                                      QStringLiteral("ne"),
                                      QStringLiteral("nde"),
                                      QStringLiteral("nden"),
                                      QStringLiteral("nce"),
                                      QStringLiteral("yle"),
                                      QStringLiteral("dir")};
    if (plain.contains(tail))
        return true;
    // Only the endings with a close vowel follow the rounding: "bugünkünü" needs "nü" after "kü",
    // while after "ki" it is "ni".
    if (rounded)
        return tail == QStringLiteral("nü") || tail == QStringLiteral("nün");
    return tail == QStringLiteral("ni") || tail == QStringLiteral("nin");
}

// Model words of the Turkish dictionary whose endings a new word takes, by
// proper name or not, the last vowel's harmony (a/ı, e/i, o/u, ö/ü) and the
// last letter (a vowel, voiceless, voiced). Each has many endings in the
// dictionary and keeps its last letter before them.
struct Model {
    bool proper;
    const char16_t* harmony;
    char ending; // 'V' vowel, 'H' voiceless, 'S' voiced
    const char16_t* word;
};

// There is one row for each mix of the two kinds, four vowel pairs and three endings, 24 in all,
// so modelFor() finds a row for every word that has a vowel. Keep the table complete when changing
// a word.
const Model kModels[] = {{false, u"aı", 'H', u"baş"},     {false, u"aı", 'S', u"yıl"},
                         {false, u"aı", 'V', u"ada"},     {false, u"ei", 'H', u"kardeş"},
                         {false, u"ei", 'S', u"ev"},      {false, u"ei", 'V', u"ülke"},
                         {false, u"ou", 'H', u"dost"},    {false, u"ou", 'S', u"yol"},
                         {false, u"ou", 'V', u"konu"},    {false, u"öü", 'H', u"örgüt"},
                         {false, u"öü", 'S', u"köy"},     {false, u"öü", 'V', u"öykü"},
                         {true, u"aı", 'H', u"Beşiktaş"}, {true, u"aı", 'S', u"İran"},
                         {true, u"aı", 'V', u"Ankara"},   {true, u"ei", 'H', u"Mehmet"},
                         {true, u"ei", 'S', u"İzmir"},    {true, u"ei", 'V', u"Türkiye"},
                         {true, u"ou", 'H', u"Susurluk"}, {true, u"ou", 'S', u"İstanbul"},
                         {true, u"ou", 'V', u"Anadolu"},  {true, u"öü", 'H', u"Türk"},
                         {true, u"öü", 'S', u"Eylül"},    {true, u"öü", 'V', u"İnönü"}};

// The dictionary's entries ("word/flags") of the model words.
QByteArrayList modelEntries(const QString& dicPath, QStringDecoder& decoder) {
    // The words are compared as bytes in the dictionary's own character set, which saves decoding
    // every line of a large file.
    QSet<QByteArray> wanted;
    QStringEncoder encoder(decoder.name());
    for (const Model& model : kModels)
        wanted.insert(encoder.encode(QString::fromUtf16(model.word)));
    QFile file(dicPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList entries;
    const QByteArray all = file.readAll();
    for (qsizetype at = 0; at < all.size();) {
        // The last line may lack its newline; it then runs to the end of the data.
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        const QByteArrayView line(all.constData() + at, end - at);
        const qsizetype slash = line.indexOf('/');
        // Only lines with flags count, since an entry without them has no endings to lend. The
        // whole line is kept as it stands, and trimming drops a carriage return.
        if (slash > 0 && wanted.contains(line.first(slash).toByteArray()))
            entries.append(line.toByteArray().trimmed());
        at = end + 1;
    }
    return entries;
}

} // namespace

// Defined here, where Hunspell and the converters are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
Speller::~Speller() = default;

QStringList Speller::dictionaryFolders() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

// The cache is keyed by code alone, so a language loaded earlier stays as it was loaded, whatever
// folders are set here.
void Speller::setDictionaryFoldersForTests(const QStringList& folders) {
    folderOverride() = folders;
}

QStringList Speller::installedLanguages() {
    QStringList codes;
    for (const QString& folder : dictionaryFolders()) {
        const QDir dir(folder);
        for (const QFileInfo& aff : dir.entryInfoList({QStringLiteral("*.aff")}, QDir::Files)) {
            const QString code = aff.completeBaseName();
            // The .dic must lie in the same folder as the .aff. A code found in several folders is
            // listed once.
            if (!codes.contains(code) && dir.exists(code + QStringLiteral(".dic")))
                codes.append(code);
        }
    }
    auto rank = [](const QString& code) {
        if (code.startsWith(QStringLiteral("tr")))
            return 0;
        if (code.startsWith(QStringLiteral("en")))
            return 1;
        return 2;
    };
    // Rank decides first and the name breaks ties: de_DE, en_US, en_GB and tr_TR come out as
    // tr_TR, en_GB, en_US, de_DE.
    std::sort(codes.begin(), codes.end(), [&](const QString& a, const QString& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    return codes;
}

QString Speller::languageName(const QString& code) {
    const QLocale locale(code);
    static const QHash<QLocale::Language, QString> names = {
        {QLocale::Turkish, QStringLiteral("Türkçe")},
        {QLocale::English, QStringLiteral("İngilizce")},
        {QLocale::German, QStringLiteral("Almanca")},
        {QLocale::French, QStringLiteral("Fransızca")}};
    // The code is kept beside the name so that variants can be told apart: "en_GB" gives
    // "İngilizce (en_GB)". A language outside the table, such as "it_IT", is shown by its code
    // alone.
    const QString name = names.value(locale.language());
    return name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(name, code);
}

std::shared_ptr<Speller> Speller::load(const QString& code) {
    {
        const QMutexLocker lock(&cacheMutex());
        if (auto it = cache().find(code); it != cache().end())
            return it->second;
    }
    const QString base = dictionaryBase(code);
    if (base.isEmpty())
        return nullptr;
    // Read without the lock: it takes a second or so.
    std::shared_ptr<Speller> speller(new Speller);
    speller->m_hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                   QFile::encodeName(base + QStringLiteral(".dic")).constData());
    const QByteArray encoding = QByteArray::fromStdString(speller->m_hunspell->get_dict_encoding());
    speller->m_encoder = std::make_unique<QStringEncoder>(encoding.constData());
    speller->m_decoder = std::make_unique<QStringDecoder>(encoding.constData());
    // Both converters are replaced even if only one is unusable, so that words going in and
    // suggestions coming out use the same character set.
    if (!speller->m_encoder->isValid() || !speller->m_decoder->isValid()) {
        speller->m_encoder = std::make_unique<QStringEncoder>(QStringEncoder::Utf8);
        speller->m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    }
    speller->m_language = code;
    speller->m_base = base;
    // Azerbaijani shares the dotted and dotless i with Turkish, so it takes the same case rules.
    // The flag also turns on the "-ki" rule and the model words.
    speller->m_turkish =
        code.startsWith(QStringLiteral("tr")) || code.startsWith(QStringLiteral("az"));
    if (speller->m_turkish)
        speller->m_modelEntries = modelEntries(base + QStringLiteral(".dic"), *speller->m_decoder);
    const QMutexLocker lock(&cacheMutex());
    // Two threads may have loaded the same language at once. emplace keeps the first one stored,
    // and the later caller gets that one while its own copy is dropped.
    auto [it, inserted] = cache().emplace(code, speller);
    return it->second;
}

void Speller::loadAsync(const QString& code, QObject* context,
                        std::function<void(std::shared_ptr<Speller>)> done) {
    Waiter waiter{QPointer<QObject>(context), std::move(done)};
    // Held until the worker has been started. The worker needs the same mutex to look in the cache
    // and to take the waiters, so it cannot miss the one added below.
    const QMutexLocker lock(&cacheMutex());
    if (auto it = cache().find(code); it != cache().end()) {
        std::shared_ptr<Speller> speller = it->second;
        // Queued even though the dictionary is at hand, so done never runs inside this call and
        // the caller can finish its own set-up first.
        QMetaObject::invokeMethod(
            context,
            [waiter, speller] {
                if (waiter.context)
                    waiter.done(speller);
            },
            Qt::QueuedConnection);
        return;
    }
    Loading& loading = loadings()[code];
    loading.waiters.push_back(std::move(waiter));
    if (loading.thread && !loading.thread->isFinished())
        return;
    // A finished worker whose dictionary is not in the cache failed: try again.
    if (loading.thread) {
        // Waiting with the mutex held cannot block on the worker's own use of it, as its function
        // has already returned. The wait makes sure the thread has ended before the object is
        // deleted.
        loading.thread->wait();
        delete loading.thread;
    }
    loading.thread = QThread::create([code] {
        std::shared_ptr<Speller> speller;
        // An exception leaving the thread's function would end the program; here it becomes a null
        // dictionary, which the waiters receive like any other failed load.
        try {
            speller = load(code);
        } catch (...) {
            speller = nullptr;
        }
        std::vector<Waiter> waiters;
        {
            const QMutexLocker lock(&cacheMutex());
            // The list is emptied under the lock, so each waiter is taken once, and the posting
            // below happens with the mutex free.
            waiters.swap(loadings()[code].waiters);
        }
        for (const Waiter& w : waiters) {
            if (!w.context)
                continue;
            // Posted to the application, which outlives every window; the
            // waiter's context is looked at on its own thread.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [w, speller] {
                    if (w.context)
                        w.done(speller);
                });
        }
    });
    // A static initialiser runs once, so the clean-up routine is registered once however many
    // loads are started.
    static const bool cleanup = [] {
        // Loads still running when the program ends are waited for, before
        // the dictionaries they fill are taken down.
        qAddPostRoutine([] {
            std::vector<QThread*> threads;
            {
                const QMutexLocker lock(&cacheMutex());
                // The pointers are only collected under the lock. Waiting for a worker while
                // holding it would deadlock, because a running worker still needs it to finish.
                for (auto& [code, loading] : loadings())
                    threads.push_back(std::exchange(loading.thread, nullptr));
            }
            for (QThread* thread : threads) {
                if (!thread)
                    continue;
                thread->wait();
                delete thread;
            }
        });
        return true;
    }();
    (void)cleanup;
    loading.thread->start(QThread::LowPriority);
}

// The result is not cached and belongs to the caller. Hunspell reads both files in its
// constructor, so the temporary folder may vanish when this returns.
std::unique_ptr<Speller> Speller::ownWords() const {
    // Hunspell reads a dictionary from files only: the model words go into
    // a small one beside the language's endings.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return nullptr;
    const QString dic = folder.filePath(QStringLiteral("own.dic"));
    QFile file(dic);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    // The first line of a .dic file is its word count, and Hunspell rejects zero. A language
    // without model entries therefore writes 1 with no words after it.
    file.write(QByteArray::number(std::max<qsizetype>(1, m_modelEntries.size())) + '\n');
    for (const QByteArray& entry : m_modelEntries)
        file.write(entry + '\n');
    // The data must be on disk before Hunspell opens the file by name.
    if (!file.flush())
        return nullptr;
    file.close();
    std::unique_ptr<Speller> own(new Speller);
    own->m_hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(m_base + QStringLiteral(".aff")).constData(),
                                   QFile::encodeName(dic).constData());
    // Converters keep state between calls, and each Speller locks only its own mutex, so the two
    // must not share them.
    own->m_encoder = std::make_unique<QStringEncoder>(m_encoder->name());
    own->m_decoder = std::make_unique<QStringDecoder>(m_decoder->name());
    own->m_language = m_language;
    own->m_base = m_base;
    own->m_turkish = m_turkish;
    own->m_modelEntries = m_modelEntries;
    return own;
}

// Uses no converter and no Hunspell call, so it needs no lock; add() calls it with the lock held.
// "Sarmalkent" has a capital, the last vowel e and a voiceless t, which gives "Mehmet";
// "bilgisayar" gives "yıl".
QString Speller::modelFor(const QString& word) const {
    if (!m_turkish || word.isEmpty())
        return QString();
    const QString lower = this->lower(word);
    QChar vowel;
    // Goes backwards and stops at the first vowel met, because Turkish endings follow the last
    // vowel of the word.
    for (qsizetype i = lower.size() - 1; i >= 0 && vowel.isNull(); --i)
        if (QStringView(u"aeıioöuü").contains(lower[i]))
            vowel = lower[i];
    if (vowel.isNull())
        return QString();
    const QChar last = lower.back();
    // Whatever is neither a listed vowel nor a listed voiceless consonant counts as voiced.
    const char ending = QStringView(u"aeıioöuü").contains(last)   ? 'V'
                        : QStringView(u"çfhkpsşt").contains(last) ? 'H'
                                                                  : 'S';
    const bool proper = word.front().isUpper();
    for (const Model& model : kModels)
        if (model.proper == proper && model.ending == ending &&
            QStringView(model.harmony).contains(vowel))
            return QString::fromUtf16(model.word);
    return QString();
}

void Speller::add(const QString& word) {
    if (word.isEmpty())
        return;
    const QMutexLocker lock(&m_mutex);
    // Names are kept in title case, the form addedName() looks up, so "SARMALKENT" and
    // "Sarmalkent" are one entry.
    if (m_turkish && word.front().isUpper() && !nameEndings(word).isEmpty())
        m_names.insert(title(word));
    const QByteArray bytes = m_encoder->encode(word);
    if (m_encoder->hasError()) {
        // The error flag stays set until it is reset, and would make every later word fail too.
        m_encoder->resetState();
        return;
    }
    const QString model = modelFor(word);
    // The model must be known to this very dictionary, which it is not when the language's .dic
    // had no entry for it. The word is then added bare, without endings.
    if (!model.isEmpty() && spell(model))
        m_hunspell->add_with_affix(bytes.toStdString(),
                                   QByteArray(m_encoder->encode(model)).toStdString());
    else
        m_hunspell->add(bytes.toStdString());
}

// Accepts a name from add() followed by an apostrophe and an ending: "Sarmalkent'te" is split into
// "Sarmalkent" and "te". The name must be in title case or all capitals, so "sarmalkent'te" is
// refused. A word with no apostrophe, or with one at its start, is not looked at.
bool Speller::addedName(const QString& word) const {
    const qsizetype apostrophe = word.indexOf(u'\'');
    if (apostrophe <= 0 || m_names.isEmpty())
        return false;
    const QString name = word.left(apostrophe);
    return m_names.contains(title(name)) && (name == title(name) || isAllUpper(name)) &&
           isNameEnding(name, word.mid(apostrophe + 1));
}

QString Speller::lower(const QString& text) const {
    return m_turkish ? turkishLower(text) : text.toLower();
}

QString Speller::upper(const QString& text) const {
    return m_turkish ? turkishUpper(text) : text.toUpper();
}

// With Turkish rules "istanbul" becomes "İstanbul"; the general rules would give "Istanbul".
QString Speller::title(const QString& text) const {
    return text.isEmpty() ? text : upper(text.left(1)) + lower(text.mid(1));
}

// Callers must hold m_mutex: although the method is const, it changes the state of the shared
// encoder.
bool Speller::spell(const QString& word) const {
    const QByteArray bytes = m_encoder->encode(word);
    if (m_encoder->hasError()) {
        // A letter the dictionary's character set lacks: no word of it.
        m_encoder->resetState();
        return false;
    }
    return m_hunspell->spell(bytes.toStdString());
}

// Tries each "ki" or "kü" from the end of the word backwards. In "kitaplarımızdakilerden" the
// match is at 14: the tail from 16 is "lerden", a known ending, and "kitaplarımızdaki" goes to the
// dictionary. At least two letters must stand before the "ki", so the one that opens the word is
// never tried.
bool Speller::kiForm(const QString& word) const {
    for (qsizetype at = word.size() - 2; at >= 2; --at) {
        const bool rounded = word[at + 1] == u'ü';
        if (word[at] != u'k' || (word[at + 1] != u'i' && !rounded))
            continue;
        if (isKiEnding(word.mid(at + 2), rounded) && spell(word.left(at + 2)))
            return true;
    }
    return false;
}

bool Speller::isCorrect(const QString& word) const {
    const QMutexLocker lock(&m_mutex);
    return judge(word);
}

// No value means that the word was not judged, which a caller must not take for a wrong word.
std::optional<bool> Speller::tryIsCorrect(const QString& word) const {
    if (!m_mutex.tryLock())
        return std::nullopt;
    // The mutex is already locked here; adopting it only makes sure it is released on return.
    const std::unique_lock<QMutex> lock(m_mutex, std::adopt_lock);
    return judge(word);
}

// Works under the caller's lock and must not call isCorrect(), since QMutex is not recursive. The
// plain lookup comes first, so most correct words cost a single one.
bool Speller::judge(const QString& word) const {
    if (word.isEmpty() || spell(word) || addedName(word))
        return true;
    const bool capitals = isAllUpper(word);
    // Both forms are needed: "ANKARA" is found as the name "Ankara", "KİTAP" as the common word
    // "kitap".
    if (capitals && (spell(title(word)) || spell(lower(word))))
        return true;
    if (m_turkish) {
        // kiForm() looks for small letters, so a word in capitals is lowered first. The title form
        // is tried as well for names, as in "ANKARA'DAKİLER".
        const QString plain = capitals ? lower(word) : word;
        if (kiForm(plain) || (capitals && kiForm(title(word))))
            return true;
    }
    return false;
}

// The lock is held for the whole search, which can be long; tryIsCorrect() gives no answer
// meanwhile. A word that the dictionary's character set cannot hold gets no suggestions.
QStringList Speller::suggestions(const QString& word, int max) const {
    const QMutexLocker lock(&m_mutex);
    const QByteArray bytes = m_encoder->encode(word);
    if (m_encoder->hasError()) {
        m_encoder->resetState();
        return {};
    }
    const bool capitals = isAllUpper(word);
    QStringList out;
    for (const std::string& s : m_hunspell->suggest(bytes.toStdString())) {
        QString suggestion = m_decoder->decode(QByteArray::fromStdString(s));
        if (capitals)
            suggestion = upper(suggestion);
        // Compared after the change of case, because "Türk" and "türk" both become "TÜRK" and
        // would otherwise be listed twice.
        if (suggestion != word && !out.contains(suggestion))
            out.append(suggestion);
        if (out.size() >= max)
            break;
    }
    return out;
}

} // namespace spell
