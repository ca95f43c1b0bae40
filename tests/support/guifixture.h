#pragma once

// The GUI tests' common ground: a book in a temporary folder and the main
// window opened on it, and the look-ups and clicks the tests make on that
// window. Everything is reached by object name or through the window's
// public components, as a person reaches it through what is on the screen.

#include "app/kitap.h"
#include "data/booktable.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <utility>

class QTreeWidgetItem;
class TFrmBaslik;
class TopicTree;
namespace bound {
class DBRichEdit;
}

namespace testsupport {

// The password of the books the GUI tests make.
inline const QString bookPassword = QStringLiteral("Sayfa;Kilit");
// The settings file's database section holding that password.
inline const QByteArray bookPasswordSection = "[Veritabani]\nSifre=" + bookPassword.toUtf8() + "\n";

// A small book of two topics: Giriş[Başlarken, Kurulum] and Biçim[Kalın].
QList<Page> standardPages();

// The first visible top-level window of the type, null when none is shown.
template <class T> T* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Looks up a child of the window by object name.
template <class T> T* child(const QObject& window, const QString& name) {
    return window.findChild<T*>(name);
}

// The main window's topic tree, page editor, command and tool button.
TopicTree* tree(const TForm1& form);
bound::DBRichEdit* editor(const TForm1& form);
QAction* action(const TForm1& form, const QString& name);
QToolButton* button(const QObject& window, const QString& name);

// The text of the status bar's panel with the index, "<no panel>" when the
// bar has no such panel.
QString panel(const TForm1& form, int index);

// The topic node, or the subtopic node under it; null when not in the tree.
// A big book's topic gets its subtopic nodes when one is looked up.
QTreeWidgetItem* node(const TForm1& form, const QString& topic,
                      const QString& subtopic = QString());
// The first subtopic node with the text, under whichever topic.
QTreeWidgetItem* subtopicNode(const TForm1& form, const QString& subtopic);
// The texts of the top nodes, and of a node's children, in display order.
QStringList topTexts(const TForm1& form);
QStringList childTexts(const QTreeWidgetItem* parent);
// The tree as a person reads it: each topic, then its subtopics as
// "topic/subtopic", in display order; a big book's topics get their
// subtopic nodes first.
QStringList treeLines(const TForm1& form);
// The node's caption as "topic/subtopic", "topic" for a topic node, and
// "<none>" for no node.
QString pathOf(const QTreeWidgetItem* item);

// The highlighted node as pathOf() gives it, "<n highlighted>" unless
// exactly one node is.
QString highlighted(const TForm1& form);

// A real left click in the middle of the node's row, scrolled into view
// when out of it; a collapsed topic is first opened with its arrow.
void clickNode(const TForm1& form, QTreeWidgetItem* item);
// A real left click on the node's expand/collapse arrow.
void clickArrow(const TForm1& form, QTreeWidgetItem* item);
// A real left click on the tool button, which must be there and enabled.
void clickButton(const QObject& window, const QString& name);
// A click into the page, then the text typed at its end.
void typeInPage(const TForm1& form, const QString& text);
// Types into the widget as a person would, Turkish letters included
// (QTest::keyClicks types only ASCII).
void typeText(QWidget* into, const QString& text);

// Forgets what an earlier test left with the message boxes and file
// dialogs: the answers and file names queued for them, the messages shown.
void clearDialogs();

// Lets the application's idle work run (the enabling of commands).
void idle();

// While it lives, message boxes are really shown, and the next one is
// dismissed, once it is on the screen, with a real Esc key press or with its
// close button; its text is kept.
class BoxDismisser : public QObject {
public:
    explicit BoxDismisser(bool withEsc);
    ~BoxDismisser() override;
    QString text;

private:
    void poll();
    bool m_withEsc;
    QTimer m_timer;
};

// While it lives, the modal dialogs that come up are handled in turn: the
// next step runs on the modal dialog on the screen once it has the step's
// object name, and types and clicks in it as a person would. A dialog that
// stays open after a step (a refused entry) gets the next step. Message
// boxes stay with the unattended hook.
class DialogScript : public QObject {
public:
    using Step = std::function<void(QWidget* dialog)>;
    DialogScript();
    void then(const QString& objectName, Step step);
    // The steps carried out so far.
    int done() const { return m_done; }

private:
    void poll();
    QList<std::pair<QString, Step>> m_steps;
    int m_done = 0;
    bool m_stepWaiting = false;
    QTimer m_timer;
};

// A step that types the texts into the dialog's line edits with the names,
// ticks the check box with the name when it is not empty, and clicks the
// button with the name.
DialogScript::Step fillAndClick(const QList<std::pair<QString, QString>>& fields,
                                const QString& checkBox, const QString& button);

// The stored page of the record with the subtopic, read back with a table
// of its own; "<missing>" when the book has no such record.
QByteArray storedPage(const Workspace& ws, const QString& subtopic,
                      const QString& password = bookPassword);
// Every record's topic and subtopic as the book file holds them, in file
// order.
using NamePair = std::pair<QString, QString>;
QList<NamePair> storedPairs(const Workspace& ws, const QString& password = bookPassword);

// A workspace whose book holds the pages, and the main window opened on it.
// Tests that need work done between the book and the window (a settings
// file, a hook, a size) start it with Later and call openWindow() after.
class BookScene {
public:
    // How the window is brought up: shown and waited for until active, shown
    // and waited for until exposed, or only made.
    enum class Show { Active, Exposed, Hidden };
    // Makes the workspace only: no book, no window.
    struct Later {};

    explicit BookScene(const QList<Page>& pages = standardPages(), Show show = Show::Active,
                       const QString& password = bookPassword);
    explicit BookScene(Later, const QString& password = bookPassword);
    ~BookScene();
    BookScene(const BookScene&) = delete;
    BookScene& operator=(const BookScene&) = delete;

    void makeBook(const QList<Page>& pages) const { ws.makeBook(pages); }
    // Replaces the settings file's text.
    void writeIni(const QByteArray& text) const;
    // The settings file's text, "<none>" when it cannot be read.
    QByteArray ini() const;
    // One entry of the settings file, "<none>" when it is not there.
    QString value(const QString& section, const QString& key) const;

    // Makes the main window, then shows it as asked, at the size when one
    // is given.
    void openWindow(Show show = Show::Active, QSize size = QSize());
    void showWindow(Show show = Show::Active);

    TForm1& window() const { return *form; }
    data::BookTable* table() const;
    data::TableState state() const { return table()->state(); }
    TopicTree* tree() const { return testsupport::tree(*form); }
    bound::DBRichEdit* editor() const { return testsupport::editor(*form); }
    template <class T> T* find(const QString& name) const { return child<T>(*form, name); }
    QAction* action(const QString& name) const { return testsupport::action(*form, name); }
    QToolButton* button(const QString& name) const { return testsupport::button(*form, name); }
    QString panel(int index) const { return testsupport::panel(*form, index); }
    QTreeWidgetItem* node(const QString& topic, const QString& subtopic = QString()) const {
        return testsupport::node(*form, topic, subtopic);
    }
    void clickNode(QTreeWidgetItem* item) const { testsupport::clickNode(*form, item); }
    void clickArrow(QTreeWidgetItem* item) const { testsupport::clickArrow(*form, item); }
    // The page's text without the empty paragraph that ends it.
    QString page() const;
    QString path(const QString& name) const { return ws.path(name); }
    QByteArray storedPage(const QString& subtopic) const {
        return testsupport::storedPage(ws, subtopic, m_password);
    }
    QList<NamePair> storedPairs() const { return testsupport::storedPairs(ws, m_password); }
    const QString& password() const { return m_password; }

    Workspace ws;
    std::unique_ptr<TForm1> form;

private:
    QString m_password;
};

// Clicks "Yeni" in the main window and acts in the new topic dialog it opens
// (the program's own, made here as the start-up makes it); the dialog is
// then left with "İptal". Returns whether the dialog was seen.
bool inNewTopicDialog(const BookScene& s, const std::function<void(TFrmBaslik&)>& act);

} // namespace testsupport
