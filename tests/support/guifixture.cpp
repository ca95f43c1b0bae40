/*
 * Drives the main window and its dialogs with mouse and key events, and reads back what the window
 * shows or the book file holds. Look-ups by object name carry the clicks and the typing; BookScene
 * owns the workspace and the window they work on. A modal dialog blocks the code that opened it,
 * so BoxDismisser, DialogScript and inNewTopicDialog() act from timers that fire inside the
 * dialog's own event loop, and must be set up before the click that opens it. A failed QVERIFY in
 * a helper leaves only that helper: the calling test goes on with the failure recorded.
 */
#include "guifixture.h"

#include "app/kitap.h"
#include "book/baslik.h"
#include "book/topictree.h"
#include "book/treefunc.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "platform/application.h"
#include "platform/filedialog.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QWindow>

namespace testsupport {

QList<Page> standardPages() {
    return {{"Giriş", "Başlarken", rtfPage("bir")},
            {"Giriş", "Kurulum", rtfPage("iki")},
            {"Biçim", "Kalın", rtfPage("uc")}};
}

TopicTree* tree(const TForm1& form) {
    return child<TopicTree>(form, QStringLiteral("TreeView1"));
}

bound::DBRichEdit* editor(const TForm1& form) {
    return child<bound::DBRichEdit>(form, QStringLiteral("Yazi"));
}

QAction* action(const TForm1& form, const QString& name) {
    return child<QAction>(form, name);
}

QToolButton* button(const QObject& window, const QString& name) {
    return child<QToolButton>(window, name);
}

QString panel(const TForm1& form, int index) {
    // The index becomes part of the object name: 1 looks for "StatusPanel1".
    auto* label = child<QLabel>(form, QStringLiteral("StatusPanel%1").arg(index));
    return label ? label->text() : QStringLiteral("<no panel>");
}

QTreeWidgetItem* node(const TForm1& form, const QString& topic, const QString& subtopic) {
    TopicTree* t = tree(form);
    QTreeWidgetItem* top = FindTreeChild(t, nullptr, topic);
    // A missing topic must end the search here: a null parent means the top level, so the subtopic
    // would be looked for among the topics.
    if (!top || subtopic.isEmpty())
        return top;
    return FindTreeChild(t, top, subtopic);
}

// When two topics have a subtopic of the same name, the topic higher in the tree wins.
QTreeWidgetItem* subtopicNode(const TForm1& form, const QString& subtopic) {
    TopicTree* t = tree(form);
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = FindTreeChild(t, t->topLevelItem(i), subtopic))
            return item;
    return nullptr;
}

QStringList topTexts(const TForm1& form) {
    QStringList texts;
    for (int i = 0; i < tree(form)->topLevelItemCount(); ++i)
        texts << tree(form)->topLevelItem(i)->text(0);
    return texts;
}

// Counts only the nodes that exist already and does not fill the topic as treeLines() does. The
// parent must not be null.
QStringList childTexts(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    return texts;
}

QStringList treeLines(const TForm1& form) {
    TopicTree* t = tree(form);
    QStringList lines;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = t->topLevelItem(i);
        // Comes before childCount(), which would otherwise miss the subtopics of a topic not yet
        // filled.
        t->makeChildren(top);
        lines << top->text(0);
        for (int j = 0; j < top->childCount(); ++j)
            lines << top->text(0) + u'/' + top->child(j)->text(0);
    }
    return lines;
}

// Looks one parent up only, which is enough for a tree of topics and subtopics.
QString pathOf(const QTreeWidgetItem* item) {
    if (!item)
        return QStringLiteral("<none>");
    return item->parent() ? item->parent()->text(0) + u'/' + item->text(0) : item->text(0);
}

QString highlighted(const TForm1& form) {
    const QList<QTreeWidgetItem*> items = tree(form)->selectedItems();
    if (items.size() != 1)
        return QStringLiteral("<%1 highlighted>").arg(items.size());
    return pathOf(items.first());
}

void clickNode(const TForm1& form, QTreeWidgetItem* item) {
    QVERIFY(item);
    // A node under a collapsed parent has no rectangle on the screen, so the topic is opened
    // before any position is read.
    if (item->parent() && !item->parent()->isExpanded())
        clickArrow(form, item->parent());
    TopicTree* t = tree(form);
    // Scrolled only when the click would miss it, so that the tree does not
    // move under a node a person can click where it is.
    if (!t->viewport()->rect().contains(t->visualItemRect(item).center()))
        t->scrollToItem(item);
    // Read after the scrolling, which moves the rows.
    const QRect rect = t->visualItemRect(item);
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
}

void clickArrow(const TForm1& form, QTreeWidgetItem* item) {
    QVERIFY(item);
    TopicTree* t = tree(form);
    const QRect rect = t->visualItemRect(item);
    QVERIFY(!rect.isEmpty());
    // The item's rectangle starts right of its indentation, and the arrow sits in the middle of
    // the last indentation step: with a left edge of 40 and a step of 20, the click goes to x =
    // 30.
    const QPoint arrow(rect.left() - t->indentation() / 2, rect.center().y());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, arrow);
}

void clickButton(const QObject& window, const QString& name) {
    QToolButton* b = button(window, name);
    QVERIFY2(b, qPrintable(name));
    // A disabled button would swallow the click and the test would fail later, far from the cause.
    QVERIFY2(b->isEnabled(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

void typeInPage(const TForm1& form, const QString& text) {
    bound::DBRichEdit* page = editor(form);
    // The click gives the editor the focus but also puts the cursor near the top, hence the move
    // to the end before typing.
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    page->moveCursor(QTextCursor::End);
    QTest::keyClicks(page, text);
}

void typeText(QWidget* into, const QString& text) {
    for (const QChar ch : text) {
        // Letters outside ASCII have no key that QTest can derive, so they travel as the event's
        // text: 'k' (0x6B) is a plain key click, 'ş' (0x15F) goes the other way.
        if (ch.unicode() < 0x80)
            QTest::keyClick(into, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, into, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void clearDialogs() {
    platform::clearAnswers();
    platform::clearShownMessages();
    platform::clearFileNames();
}

void idle() {
    platform::Application::instance()->doIdle();
}

// Unattended mode is switched off so that the box really opens; the timer then finds it from
// within the box's event loop.
BoxDismisser::BoxDismisser(bool withEsc) : m_withEsc(withEsc) {
    platform::setUnattended(false);
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(10);
}

// Sets unattended mode on whatever it was before, so two of these should not overlap.
BoxDismisser::~BoxDismisser() {
    platform::setUnattended(true);
}

void BoxDismisser::poll() {
    // Null when no window is modal and also when the modal one is no message box; in both cases
    // the timer keeps trying.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Stopped for good: one object dismisses one box. The text is taken before the box closes, as
    // the box may not outlive that.
    m_timer.stop();
    text = box->text();
    if (m_withEsc)
        QTest::keyClick(box, Qt::Key_Escape);
    else
        box->close();
}

DialogScript::DialogScript() {
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(10);
}

// Steps run in the order they were added, one for each call.
void DialogScript::then(const QString& objectName, Step step) {
    m_steps.append({objectName, std::move(step)});
}

void DialogScript::poll() {
    // Without this, a second tick before the queued call has run would queue the same step twice.
    if (m_stepWaiting)
        return;
    QWidget* dialog = QApplication::activeModalWidget();
    // Dialogs that come up after the last step are left alone.
    if (!dialog || !dialog->isVisible() || m_done >= m_steps.size())
        return;
    // A dialog with another name uses up no step; the script waits until the expected one is the
    // active modal window.
    if (dialog->objectName() != m_steps[m_done].first)
        return;
    // The step runs from a call of its own, not inside the timer's handler:
    // a timer does not fire again while its handler runs, so a step that
    // opens a further modal window would leave the rest of the script
    // waiting for a poll that never comes.
    m_stepWaiting = true;
    QMetaObject::invokeMethod(
        this,
        [this, dialog = QPointer<QWidget>(dialog)] {
            // Cleared before the step runs, so that polling goes on while the step sits in a
            // further modal dialog.
            m_stepWaiting = false;
            // The dialog may have closed or been deleted since the poll. The step is not counted
            // then and waits for the next dialog of that name.
            if (!dialog || !dialog->isVisible())
                return;
            // Copied, because the step may itself call then() and so move the list's contents.
            const Step step = m_steps[m_done].second;
            // Counted before it runs: if step 0 opens a second dialog, m_done is already 1 and
            // poll() compares that dialog with step 1.
            ++m_done;
            step(dialog);
        },
        Qt::QueuedConnection);
}

DialogScript::Step fillAndClick(const QList<std::pair<QString, QString>>& fields,
                                const QString& checkBox, const QString& button) {
    // Captures by value, since the step runs long after the arguments of fillAndClick() are gone.
    return [fields, checkBox, button](QWidget* dialog) {
        for (const auto& [name, text] : fields) {
            auto* edit = dialog->findChild<QLineEdit*>(name);
            QVERIFY2(edit, qPrintable(name));
            edit->setFocus();
            typeText(edit, text);
        }
        if (!checkBox.isEmpty()) {
            auto* box = dialog->findChild<QCheckBox*>(checkBox);
            QVERIFY2(box, qPrintable(checkBox));
            // Aims at the tick mark near the left edge; the middle of a wide check box may lie
            // beyond its label, where a click does nothing.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            // The click toggles, so the box has to be unticked beforehand.
            QVERIFY(box->isChecked());
        }
        auto* push = dialog->findChild<QPushButton*>(button);
        QVERIFY2(push, qPrintable(button));
        // Comes last because it may close the dialog or not return until a further modal dialog
        // has ended.
        QTest::mouseClick(push, Qt::LeftButton);
    };
}

// Reads through a second table, so edits that the window has not yet posted do not show. The first
// record with the subtopic counts, whatever its topic.
QByteArray storedPage(const Workspace& ws, const QString& subtopic, const QString& password) {
    data::BookTable table;
    table.setFileName(ws.bookPath());
    table.setPassword(password);
    table.open();
    for (table.first(); !table.eof(); table.next())
        if (table.fieldText("Altkonu") == subtopic)
            return table.fieldValue("Aciklama").toByteArray();
    return QByteArray("<missing>");
}

QList<NamePair> storedPairs(const Workspace& ws, const QString& password) {
    data::BookTable table;
    table.setFileName(ws.bookPath());
    table.setPassword(password);
    table.open();
    QList<NamePair> pairs;
    for (table.first(); !table.eof(); table.next())
        pairs << NamePair(table.fieldText("Konu"), table.fieldText("Altkonu"));
    return pairs;
}

BookScene::BookScene(const QList<Page>& pages, Show show, const QString& password)
    : ws(password), m_password(password) {
    makeBook(pages);
    openWindow(show);
}

// The form stays null here: window(), table(), page() and the look-ups may be used only after
// openWindow().
BookScene::BookScene(Later, const QString& password) : ws(password), m_password(password) {}

// The window goes before the workspace that holds its book.
BookScene::~BookScene() {
    form.reset();
}

void BookScene::writeIni(const QByteArray& text) const {
    writeFile(ws.iniPath(), text);
}

QByteArray BookScene::ini() const {
    return fileBytes(ws.iniPath());
}

QString BookScene::value(const QString& section, const QString& key) const {
    return platform::getPrivateProfileString(section, key, QStringLiteral("<none>"), ws.iniPath());
}

void BookScene::openWindow(Show show, QSize size) {
    // On a second call the new window is made before the old one is destroyed, so both exist for a
    // moment.
    form = std::make_unique<TForm1>();
    // The default QSize() is invalid and leaves the form its own size. Resizing before the show
    // lets the window come up at the size asked for.
    if (size.isValid())
        form->resize(size);
    showWindow(show);
}

void BookScene::showWindow(Show show) {
    switch (show) {
    case Show::Hidden:
        return;
    case Show::Exposed:
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        return;
    case Show::Active:
        form->show();
        // The window handle is there only once the form has been shown.
        form->windowHandle()->requestActivate();
        // Shortcuts and focus go to the active window only: a test that goes
        // on without it would send them nowhere and fail far from the cause.
        QVERIFY2(QTest::qWaitForWindowActive(form.get()), "the main window did not become active");
        return;
    }
}

data::BookTable* BookScene::table() const {
    return form->Table1;
}

QString BookScene::page() const {
    // trimmed() cuts white space at both ends, so blanks at the start of the page are lost from
    // the result too.
    return editor()->toPlainText().trimmed();
}

bool inNewTopicDialog(const BookScene& s, const std::function<void(TFrmBaslik&)>& act) {
    TFrmBaslik dialog(s.table());
    // The program reaches the dialog through this global.
    FrmBaslik = &dialog;
    // Declared after the dialog and so run before its destructor: the global never points to a
    // destroyed dialog.
    const auto forget = qScopeGuard([] { FrmBaslik = nullptr; });
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Once seen is set, later ticks do nothing, even if the action opens a modal window of its
        // own and comes back to this dialog.
        if (QApplication::activeModalWidget() != &dialog || seen)
            return;
        seen = true;
        act(dialog);
        // The action may have closed the dialog already; the cancel button is clicked only while
        // it is still up.
        if (dialog.isVisible())
            testsupport::clickButton(dialog, "BtnIptal");
        if (dialog.isVisible())
            dialog.reject(); // a failed step: end the modal loop so that it is reported
    });
    // Started before the click, which does not return until the modal dialog has ended.
    poll.start(10);
    testsupport::clickButton(s.window(), "BtnYeni");
    return seen;
}

} // namespace testsupport
