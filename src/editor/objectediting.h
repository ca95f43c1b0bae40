#pragma once

#include "richedit/embeddedobject.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QTemporaryDir;
class QTextEdit;
class QTimer;

// Objects of the page opened in the desktop's programs. An embedded object
// is written to a file in a temporary folder of its own and opened there; a
// linked object's source is opened where it is. Whenever the program saves
// the file, the object in the page is made anew from the file's bytes. When
// the program closes without saving, the file never changes and the page
// keeps the object as it was.
class ObjectEditing : public QObject {
    Q_OBJECT
public:
    // beforeChange runs before the page is changed (it puts the page into
    // editing); it may raise an error to refuse the change.
    ObjectEditing(QTextEdit* editor, std::function<void()> beforeChange, QObject* parent = nullptr);
    ~ObjectEditing() override;

    // Opens the object at the document position (the picture's character)
    // in the desktop's program for its kind: an embedded object through a
    // temporary copy, a linked one at its source. Raises platform::Error
    // when the object cannot be opened.
    void open(int position);

    // The file an object is being edited in (for the tests): empty when
    // none.
    QString fileOf(int position) const;

Q_SIGNALS:
    // The object at the position was made anew from its file.
    void objectUpdated(int position);

private:
    struct Session;
    void fileChanged(const QString& path);
    void check();
    void update(Session& session);
    int findObject(const Session& session) const;

    QTextEdit* m_editor;
    std::function<void()> m_beforeChange;
    std::unique_ptr<QTemporaryDir> m_folder;
    QFileSystemWatcher* m_watcher;
    QTimer* m_settle;
    std::vector<std::unique_ptr<Session>> m_sessions;
    int m_nextId = 1;
};
