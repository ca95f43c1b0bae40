/*
 * Opens an object of the page in its desktop program and carries what that program saves back into
 * the page. open() gives the object a file, either a temporary copy or the source of a link,
 * records it as a session and watches it. A change then runs from fileChanged() through the settle
 * timer to check(), which calls update() for each session whose file exists. update() finds the
 * object again and replaces its picture. A session recognises its object by the stored data, so
 * that data must be renewed with every replacement.
 */
#include "editor/objectediting.h"

#include "platform/desktopopen.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "rtf/rtf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

struct ObjectEditing::Session {
    QString path;
    // Also decides what happens when the object has left the page: only unlinked objects need the
    // temporary folder kept.
    bool linked = false;
    QByteArray last;       // the file's bytes the page last took
    QByteArray objectData; // the object's data as the page holds it
    QTextCursor where;     // follows the object's place as the page changes
    // Checks in a row that found the file missing; it returns to zero once the file is there
    // again.
    int retries = 0;
};

namespace {

// Kinds of files that run programs: an object of such a kind is never
// handed to the desktop, as a page may come from anywhere.
bool runsCode(const QString& fileName) {
    static const QStringList kinds = {
        QStringLiteral("exe"),      QStringLiteral("com"),     QStringLiteral("bat"),
        QStringLiteral("cmd"),      QStringLiteral("msi"),     QStringLiteral("scr"),
        QStringLiteral("pif"),      QStringLiteral("cpl"),     QStringLiteral("vbs"),
        QStringLiteral("vbe"),      QStringLiteral("js"),      QStringLiteral("jse"),
        QStringLiteral("wsf"),      QStringLiteral("wsh"),     QStringLiteral("ps1"),
        QStringLiteral("hta"),      QStringLiteral("jar"),     QStringLiteral("lnk"),
        QStringLiteral("reg"),      QStringLiteral("sh"),      QStringLiteral("bash"),
        QStringLiteral("desktop"),  QStringLiteral("run"),     QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("py"),      QStringLiteral("pl"),
        QStringLiteral("rb"),       QStringLiteral("command"), QStringLiteral("app"),
    };
    // Only the last extension counts, in any case: "Foto.jpg.EXE" gives "exe" and is refused.
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

// The object's file name made safe for a folder of ours: no folders, no
// characters the file systems refuse.
QString safeFileName(const QString& name) {
    QString safe;
    // Each refused character becomes an underscore: "a/b:c.txt" turns into "a_b_c.txt".
    for (QChar c : name)
        safe += (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QLatin1Char('_')
                                                                                  : c;
    safe = safe.trimmed();
    // Leading dots go after the replacement, so "../x.doc" first becomes ".._x.doc" and then
    // "_x.doc". A name with nothing left gets the fixed one below.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = QStringLiteral("Nesne");
    return safe.left(120);
}

QTextImageFormat formatAt(QTextDocument* document, int position) {
    // The document's last character is its closing paragraph mark and never a picture. With a
    // single picture in the page characterCount() is 2: position 0 passes and position 1 does not.
    if (position < 0 || position + 1 >= document->characterCount())
        return {};
    if (document->characterAt(position) != QChar::ObjectReplacementCharacter)
        return {};
    QTextCursor cursor(document);
    // charFormat() describes the character before the cursor, so the cursor goes behind the
    // picture to read the picture's format.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    return format.isImageFormat() ? format.toImageFormat() : QTextImageFormat();
}

} // namespace

ObjectEditing::ObjectEditing(QTextEdit* editor, std::function<void()> beforeChange, QObject* parent)
    : QObject(parent), m_editor(editor), m_beforeChange(std::move(beforeChange)),
      m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this)) {
    setObjectName(QStringLiteral("ObjectEditing"));
    // Programs write a file in steps (or write a new one and rename it):
    // the file is read once it has been still for a moment.
    m_settle->setSingleShot(true);
    m_settle->setInterval(250);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ObjectEditing::fileChanged);
    connect(m_settle, &QTimer::timeout, this, &ObjectEditing::check);
}

// Defined here and not in the header because destroying the sessions needs the complete Session
// type.
ObjectEditing::~ObjectEditing() = default;

void ObjectEditing::open(int position) {
    QTextDocument* document = m_editor->document();
    const QTextImageFormat format = formatAt(document, position);
    const std::optional<richedit::EmbeddedObject> object = richedit::objectOf(format);
    if (!object)
        throw platform::Error(QStringLiteral("Bu nesne açılamaz: başka bir programın nesnesi ya "
                                             "da verisi bozuk"));
    const QString name = object->fileName();
    if (runsCode(name))
        throw platform::Error(
            QStringLiteral("%1 bir program dosyası; güvenlik için açılmaz").arg(name));
    const QByteArray objectData = format.property(rtf::ObjectData).toByteArray();

    // The same object opened again opens its file again.
    for (const auto& session : m_sessions) {
        // The file must still exist, otherwise a new session is made below with a new file.
        if (session->objectData == objectData && session->linked == object->linked &&
            QFileInfo::exists(session->path)) {
            // Copies of one object have the same data and share a session. It is tied to the copy
            // opened last, so changes go to that one.
            session->where = QTextCursor(document);
            session->where.setPosition(position);
            if (!platform::openInDesktop(session->path))
                throw platform::Error(
                    QStringLiteral("%1 açılamadı: bu tür dosyaları açan bir program yok")
                        .arg(name));
            return;
        }
    }

    auto session = std::make_unique<Session>();
    session->linked = object->linked;
    session->objectData = objectData;
    if (object->linked) {
        const QFileInfo source(object->sourcePath);
        if (!source.isFile())
            throw platform::Error(QStringLiteral("Bağlantının kaynağı bulunamadı: %1")
                                      .arg(QDir::toNativeSeparators(object->sourcePath)));
        // The source is tested by its own name as well, since that is the file that will be
        // opened, and by its execute permission.
        if (source.isExecutable() || runsCode(source.fileName()))
            throw platform::Error(QStringLiteral("%1 bir program dosyası; güvenlik için açılmaz")
                                      .arg(source.fileName()));
        session->path = source.absoluteFilePath();
        QFile file(session->path);
        // Changes count from the file as it is now, not from the bytes held in the page. Reading
        // stops one byte past the limit, so a huge source does not fill the memory. If it cannot
        // be opened, last stays empty and any later content counts as a change.
        if (file.open(QIODevice::ReadOnly))
            session->last = file.read(richedit::maxObjectFileSize + 1);
    } else {
        // One temporary folder serves all the sessions and is made for the first unlinked object.
        if (!m_folder) {
            m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                       QStringLiteral("/sarmalkent-nesne-XXXXXX"));
            if (!m_folder->isValid()) {
                // Dropping the failed folder lets the next call try again.
                m_folder.reset();
                throw platform::Error(QStringLiteral("Nesne için geçici klasör oluşturulamadı"));
            }
        }
        // Each object in a folder of its own, under its own name, so that the
        // program shows the name and two objects of one name do not meet.
        const QString folder = m_folder->filePath(QString::number(m_nextId++));
        if (!QDir().mkpath(folder))
            throw platform::Error(QStringLiteral("Nesne için geçici klasör oluşturulamadı"));
        session->path = folder + QLatin1Char('/') + safeFileName(name);
        QFile file(session->path);
        // The flush brings a failed write to light here, before a program is started on an
        // incomplete file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(object->bytes) != object->bytes.size() || !file.flush())
            throw platform::Error(QStringLiteral("Nesne geçici dosyaya yazılamadı: %1")
                                      .arg(QDir::toNativeSeparators(session->path)));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        session->last = object->bytes;
    }
    session->where = QTextCursor(document);
    session->where.setPosition(position);
    // The watch begins after the file has been written, so our own writing does not count as a
    // change.
    m_watcher->addPath(session->path);
    // The path is copied first because the session is moved away on the next line.
    const QString path = session->path;
    // The session is stored before the program is started: if that fails, it stays, and opening
    // the object again reuses its file.
    m_sessions.push_back(std::move(session));
    if (!platform::openInDesktop(path))
        throw platform::Error(
            QStringLiteral("%1 açılamadı: bu tür dosyaları açan bir program yok").arg(name));
}

// Gives an empty path when no session holds the data of the object at this position.
QString ObjectEditing::fileOf(int position) const {
    const QTextImageFormat format = formatAt(m_editor->document(), position);
    const QByteArray objectData = format.property(rtf::ObjectData).toByteArray();
    for (const auto& session : m_sessions)
        if (session->objectData == objectData)
            return session->path;
    return {};
}

void ObjectEditing::fileChanged(const QString&) {
    // Starting a running timer restarts it: writes at 0, 100 and 200 ms lead to one check at about
    // 450 ms.
    m_settle->start();
}

void ObjectEditing::check() {
    bool again = false;
    // The timer does not say which file changed, so all the sessions are looked at; update()
    // leaves those with unchanged bytes alone.
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        // The reference is to the session on the heap, not to a slot of the vector, so it stays
        // valid if a session is added while update() shows a message.
        Session& session = *m_sessions[i];
        if (!QFileInfo::exists(session.path)) {
            // Saved by writing another file and renaming it: wait for it a
            // little while.
            if (session.retries++ < 20)
                again = true;
            // After 20 repeats of 250 ms, about five seconds, a missing file no longer restarts
            // the timer.
            continue;
        }
        session.retries = 0;
        // The watcher drops a file that was removed or renamed over, so the new file of the same
        // name has to be added again.
        if (!m_watcher->files().contains(session.path))
            m_watcher->addPath(session.path);
        platform::runGuarded([&] { update(session); });
    }
    if (again)
        m_settle->start();
}

int ObjectEditing::findObject(const Session& session) const {
    QTextDocument* document = m_editor->document();
    // The cursor moves with edits before it: three characters typed ahead of an object at 10 put
    // it at 13. The data is still compared, as the object may have been deleted or replaced.
    if (session.where.document() == document) {
        const int position = session.where.position();
        if (formatAt(document, position).property(rtf::ObjectData).toByteArray() ==
            session.objectData)
            return position;
    }
    // Moved out of the cursor's sight (the page was loaded again): any
    // picture with the same data.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() &&
                format.property(rtf::ObjectData).toByteArray() == session.objectData)
                return it.fragment().position();
        }
    return -1;
}

void ObjectEditing::update(Session& session) {
    QFile file(session.path);
    // The program may still hold the file. last is unchanged, so the next check compares again.
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > richedit::maxObjectFileSize)
        throw platform::Error(QStringLiteral("%1 nesne olarak çok büyük")
                                  .arg(QDir::toNativeSeparators(session.path)));
    const QByteArray bytes = file.readAll();
    // A save without changes, or a notice about attributes alone, must not alter the page.
    if (bytes == session.last)
        return;
    const int position = findObject(session);
    if (position < 0) {
        // Keep the program's work: the temporary folder stays when the
        // program ends.
        if (m_folder && !session.linked)
            m_folder->setAutoRemove(false);
        // Remembering the bytes keeps the same message from appearing again until the file's
        // content changes.
        session.last = bytes;
        platform::messageDlg(
            QStringLiteral("Nesnedeki değişiklik sayfaya aktarılamadı: nesne "
                           "açık sayfada yok. Değişiklikler şu dosyada duruyor:\n%1")
                .arg(QDir::toNativeSeparators(session.path)),
            platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    QTextDocument* document = m_editor->document();
    std::optional<richedit::EmbeddedObject> object =
        richedit::objectOf(formatAt(document, position));
    if (!object)
        return;
    // Runs before the first change to the document and only once a change is certain, so an
    // unchanged file does not trigger it.
    m_beforeChange();
    object->bytes = bytes;
    const QTextImageFormat format = richedit::objectFormat(document, *object);
    // The cursor of the editor stays where it was.
    QTextCursor cursor(document);
    cursor.setPosition(position);
    // The selection covers just the picture's one character, which insertImage() replaces.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.insertImage(format);
    session.last = bytes;
    // The new bytes change the stored data, by which open(), fileOf() and findObject() recognise
    // the object; with the old value they would miss it from now on.
    session.objectData = format.property(rtf::ObjectData).toByteArray();
    session.where = QTextCursor(document);
    // Replacing the character pushed the old cursor behind the new picture, so it is set to the
    // picture's position again.
    session.where.setPosition(position);
    Q_EMIT objectUpdated(position);
}
