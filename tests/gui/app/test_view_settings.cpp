// The view settings file through the real main window: every entry written
// at close and applied when the window is first shown, the defaults for
// missing and unreadable values, the tree panel width limits, the other
// lines of the file kept, and a failed write that keeps the window open.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/profile.h"
#include "spell/speller.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

using testsupport::bookPasswordSection;

namespace {

// A book and its main window, shown (which reads the settings file).
struct Scene : testsupport::BookScene {
    // The settings file's text before the window is made; null keeps the
    // workspace's own file (database password only).
    explicit Scene(const QByteArray& ini = QByteArray(), bool show = true) : BookScene(Later{}) {
        makeBook(testsupport::standardPages().first(2));
        if (!ini.isNull())
            writeIni(ini);
        openWindow(show ? Show::Active : Show::Hidden);
    }
    void show() { showWindow(); }
};

// Spell checking's section: on with the first installed dictionary when it
// is Turkish.
bool turkishInstalled() {
    return spell::Speller::installedLanguages().value(0).startsWith(QStringLiteral("tr"));
}

QByteArray spellEntries() {
    const QString first = spell::Speller::installedLanguages().value(0);
    QByteArray section = "\n[Yazim]\nDenetim=" + QByteArray(turkishInstalled() ? "1" : "0") + "\n";
    if (!first.isEmpty())
        section += "Dil=" + first.toUtf8() + "\n";
    return section;
}

// The book search panel's section: hidden, the letters option ticked, on
// the left, docked, no size known yet.
const QByteArray searchPanelEntries =
    "\n[Arama]\nGoster=0\nTurkceHarfler=1\nYer=1\nYuzer=0\nBoyut=0\n";

// What the first close writes after the database password, in order, for the
// window in its designed state.
const QByteArray designedEntries = "\n[Araclar]\nA1=1\nA2=1\nA4=1\n"
                                   "\n[Konumlar]\nA1=0\nA2=0\n"
                                   "\n[Onay]\nA1=1\nA2=1\nA4=1\n"
                                   "\n[Salt Okunur]\nAlan=0\nListe=1\n"
                                   "\n[Aktivasyon]\nT1=1\n"
                                   "\n[Gorunum]\nB1=1\nB2=1\nB3=1\nB4=1\nB5=1\nB6=1\nB7=1\nB8=1\n"
                                   "B9=1\nB10=1\nB11=1\nB12=1\nB13=1\nB14=1\nB15=1\nB16=1\nB17=1\n"
                                   "B18=1\n"
                                   "\n[Grid]\nB5=193\n" +
                                   spellEntries() + searchPanelEntries;

// One entry of the file: where it is, a value that differs from the window's
// designed state, and what the window shows for it (1 or 0, or the width).
struct Entry {
    const char* section;
    const char* key;
    const char* changed;
    std::function<int(TForm1*)> probe;
};

int shownOnBar(TForm1* form, const QString& name) {
    // A control the bar holds must really be hidden, not only marked.
    if (QWidget* widget = form->ToolBar2->findChild<QWidget*>(name))
        return widget->isVisibleTo(form->ToolBar2) ? 1 : 0;
    return form->isFormatControlShown(name) ? 1 : 0;
}

QList<Entry> entries() {
    auto checked = [](const char* name) {
        return [name](TForm1* f) { return f->findChild<QAction*>(name)->isChecked() ? 1 : 0; };
    };
    QList<Entry> list = {
        {"Araclar", "A1", "0", [](TForm1* f) { return int(f->ToolBar1->isVisibleTo(f)); }},
        {"Araclar", "A2", "0", [](TForm1* f) { return int(f->ToolBar2->isVisibleTo(f)); }},
        {"Araclar", "A4", "0", [](TForm1* f) { return int(f->StatusBar1->isVisibleTo(f)); }},
        {"Konumlar", "A1", "1", [](TForm1* f) { return int(f->isToolBar1Left()); }},
        {"Konumlar", "A2", "1", [](TForm1* f) { return int(f->isToolBar2Top()); }},
        {"Onay", "A1", "0", checked("AracCubugu1")},
        {"Onay", "A2", "0", checked("Bicimlendirme1")},
        {"Onay", "A4", "0", checked("DurumCubugu1")},
        {"Salt Okunur", "Alan", "1", [](TForm1* f) { return int(f->Yazi->isReadOnly()); }},
        {"Salt Okunur", "Liste", "0", [](TForm1* f) { return int(f->TreeView1->isReadOnly()); }},
        {"Aktivasyon", "T1", "0", [](TForm1* f) { return int(f->Table1->active()); }},
    };
    static const QList<QByteArray> keys = [] {
        QList<QByteArray> k;
        for (int i = 0; i < 18; ++i)
            k.append("B" + QByteArray::number(i + 1));
        return k;
    }();
    for (int i = 0; i < 18; ++i) {
        const QString name = TForm1::formatControlNames().at(i);
        list.append({"Gorunum", keys[i].constData(), "0",
                     [name](TForm1* f) { return shownOnBar(f, name); }});
    }
    list.append({"Grid", "B5", "250", [](TForm1* f) { return f->treePanelWidth(); }});
    if (turkishInstalled())
        list.append({"Yazim", "Denetim", "0", checked("YazimDenetimi1")});
    list.append({"Arama", "TurkceHarfler", "0", [](TForm1* f) {
                     return int(f->findChild<QCheckBox*>("TurkceHarfler")->isChecked());
                 }});
    list.append({"Arama", "Yer", "8", [](TForm1* f) {
                     return int(f->dockWidgetArea(f->findChild<QDockWidget*>("AramaPaneli")));
                 }});
    return list;
}

int designedValue(const Entry& entry) {
    const QByteArray section = entry.section;
    if (section == "Grid")
        return 193;
    if (section == "Konumlar")
        return 0;
    if (section == "Salt Okunur")
        return QByteArray(entry.key) == "Alan" ? 0 : 1;
    if (section == "Yazim")
        return turkishInstalled() ? 1 : 0;
    if (section == "Arama")
        return 1;
    return 1;
}

// Makes a write of the settings file fail the way a read-only file does,
// also for root: the file is made immutable where the file system allows.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString name) : m_name(std::move(name)) {
        QFile::setPermissions(m_name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (geteuid() == 0)
            setImmutable(true);
    }
    ~ReadOnlyFile() { release(); }
    void release() {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_name, QFile::ReadOwner | QFile::WriteOwner);
    }
    bool effective() const { return geteuid() != 0 || m_immutable; }

private:
    void setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(m_name).constData(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
                m_immutable = on;
        }
        ::close(fd);
    }
    QString m_name;
    bool m_immutable = false;
};

} // namespace

class TestViewSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // Without view entries the window comes up as designed, and the first
    // close adds all thirty in order after the database password, then spell
    // checking's section.
    void firstCloseWritesEveryEntryInOrder() {
        Scene s;
        for (const Entry& entry : entries())
            QCOMPARE(entry.probe(s.form.get()), designedValue(entry));
        QVERIFY(s.form->close());
        QCOMPARE(s.ini(), bookPasswordSection + designedEntries);
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // Each entry alone: a changed value is applied when the window shows,
    // and written back unchanged at close.
    void eachEntryRoundTrips_data() {
        QTest::addColumn<int>("index");
        const QList<Entry> list = entries();
        for (int i = 0; i < list.size(); ++i)
            QTest::addRow("%d %s %s", i + 1, list[i].section, list[i].key) << i;
    }
    void eachEntryRoundTrips() {
        QFETCH(int, index);
        const Entry entry = entries().at(index);
        const QByteArray ini = bookPasswordSection + "[" + entry.section + "]\n" + entry.key + "=" +
                               entry.changed + "\n";
        Scene s(ini);
        const int expected =
            QByteArray(entry.section) == "Grid" ? 250 : QByteArray(entry.changed).toInt();
        QCOMPARE(entry.probe(s.form.get()), expected);
        // The other entries keep the designed state.
        for (const Entry& other : entries()) {
            if (QByteArray(other.section) == entry.section && QByteArray(other.key) == entry.key)
                continue;
            if (QByteArray(other.section) == "Aktivasyon")
                continue; // the book stays open unless the file closes it
            QCOMPARE(other.probe(s.form.get()), designedValue(other));
        }
        QVERIFY(s.form->close());
        QCOMPARE(s.value(entry.section, entry.key), QString::fromLatin1(entry.changed));

        // And at the next start the window shows it again.
        s.form = std::make_unique<TForm1>();
        s.show();
        QCOMPARE(entry.probe(s.form.get()), expected);
        QVERIFY(s.form->close());
    }

    // How values are read: whole numbers (decimal, "$" and "0x" hexadecimal)
    // count, anything else gives the default. The editor's flag is false by
    // design; the docking falls back to false whatever the window shows.
    void valuesAndDefaults_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("blanks") << QByteArray("   ") << false;
        QTest::newRow("word") << QByteArray("abc") << false;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("2") << QByteArray("2") << true;
        QTest::newRow("-1") << QByteArray("-1") << true;
        QTest::newRow("0x1F") << QByteArray("0x1F") << true;
        QTest::newRow("0x alone") << QByteArray("0x") << false;
        QTest::newRow("$10") << QByteArray("$10") << true;
        QTest::newRow("quoted") << QByteArray("\"1\"") << true;
        QTest::newRow("1.5") << QByteArray("1.5") << false;
    }
    void valuesAndDefaults() {
        QFETCH(QByteArray, value);
        QFETCH(bool, readOnly);
        QByteArray ini = bookPasswordSection + "[Salt Okunur]\n";
        if (!value.isNull())
            ini += "Alan=" + value + "\n";
        Scene s(ini);
        QCOMPARE(s.form->Yazi->isReadOnly(), readOnly);
        // The size box changes the page too: it follows the editor.
        QCOMPARE(s.form->Edit1->isReadOnly(), readOnly);
        s.form->close();
        QCOMPARE(s.value("Salt Okunur", "Alan"), readOnly ? QString("1") : QString("0"));
    }

    void missingDockingPutsTheBarsInTheirDesignedPlaces() {
        Scene s(bookPasswordSection + "[Araclar]\nA1=1\n", false);
        s.form->setToolBar1Left(true);
        s.form->setToolBar2Top(true);
        s.show();
        QVERIFY(!s.form->isToolBar1Left());
        QVERIFY(!s.form->isToolBar2Top());
    }

    // The bars' visibility and the menu's check marks come from their own
    // entries and may disagree.
    void hiddenBarWithCheckMark() {
        Scene s(bookPasswordSection + "[Araclar]\nA1=0\n[Onay]\nA1=1\n");
        QVERIFY(!s.form->ToolBar1->isVisibleTo(s.form.get()));
        QVERIFY(s.action("AracCubugu1")->isChecked());
    }

    // A closed book: the tree keeps what it read when the window was made.
    void closedBookKeepsTheTree() {
        Scene s(bookPasswordSection + "[Aktivasyon]\nT1=0\n");
        QVERIFY(!s.form->Table1->active());
        QCOMPARE(s.form->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(s.form->TreeView1->topLevelItem(0)->childCount(), 2);
    }

    // The tree panel's width: no number keeps it; below zero collapses it;
    // wider than the window less 200 pixels is brought down to that.
    void treePanelWidth_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("width"); // -1: the window's width less 200
        QTest::newRow("word") << QByteArray("abc") << 193;
        QTest::newRow("empty") << QByteArray("") << 193;
        QTest::newRow("250") << QByteArray("250") << 250;
        QTest::newRow("hex") << QByteArray("0x1F") << 31;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("-1") << QByteArray("-1") << 0;
        QTest::newRow("-500") << QByteArray("-500") << 0;
        QTest::newRow("just fits") << QByteArray("615") << 615;
        QTest::newRow("too wide") << QByteArray("616") << -1;
        QTest::newRow("far too wide") << QByteArray("100000") << -1;
    }
    void treePanelWidth() {
        QFETCH(QByteArray, value);
        QFETCH(int, width);
        Scene s(bookPasswordSection + "[Grid]\nB5=" + value + "\n");
        QCOMPARE(s.form->width(), 815);
        const int expected = width < 0 ? s.form->width() - 200 : width;
        QCOMPARE(s.form->treePanelWidth(), expected);
        // A collapsed panel keeps its least width of one pixel under the
        // splitter's bar.
        QCOMPARE(s.form->Panel2->width(), std::max(expected, 1));
        // The editor keeps its place beside it.
        QVERIFY(s.form->Yazi->isVisible());
        QVERIFY(s.form->Yazi->width() >= 100);
        s.form->close();
        QCOMPARE(s.value("Grid", "B5"), QString::number(expected));
    }

    // Maximised at start, the limit is the maximised width, which the
    // window may not have yet when it is first shown.
    void maximisedWindowLeavesRoomForTheEditor() {
        Scene s(bookPasswordSection + "[Grid]\nB5=100000\n", false);
        s.form->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        const int screenWidth = s.form->screen()->availableGeometry().width();
        QCOMPARE(s.form->treePanelWidth(), std::max(screenWidth, 815) - 200);
        QTRY_VERIFY(s.form->Yazi->width() >= 150);
    }

    // The file's other lines survive: comments, blank lines, other sections,
    // Windows line ends, a key of another case, the database password.
    void otherLinesAreKept() {
        const QByteArray before = "; Sarmalkent ayarlari\r\n"
                                  "[Veritabani]\r\n"
                                  "Sifre=Sayfa;Kilit\r\n"
                                  "\r\n"
                                  "[grid]\r\n"
                                  "; genislik\r\n"
                                  "b5 = 120\r\n"
                                  "Diger=x\r\n"
                                  "\r\n"
                                  "[Baska]\r\n"
                                  "Anahtar=değer\r\n";
        Scene s(before);
        QCOMPARE(s.form->treePanelWidth(), 120);
        s.form->close();
        QByteArray added = designedEntries;
        added.replace("\n[Grid]\nB5=193\n", "");
        added.replace("\n", "\r\n");
        QCOMPARE(s.ini(), before + added);
    }

    // A write that fails: the error report names the file, the window stays
    // open with the page as it is, nothing is asked; once the file can be
    // written the window closes normally.
    void failedWriteKeepsTheWindowOpen_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only file") << "readonly";
        QTest::newRow("disk full") << "full";
    }
    void failedWriteKeepsTheWindowOpen() {
        QFETCH(QString, kind);
        Scene s;
        auto* editor = s.form->Yazi;
        editor->setFocus();
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor, "ek");
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        const QByteArray before = s.ini();

        std::optional<ReadOnlyFile> readOnly;
        std::optional<testsupport::FileSizeLimit> limit;
        if (kind == "readonly") {
            readOnly.emplace(s.ws.iniPath());
            if (!readOnly->effective())
                QSKIP("this file system cannot make the file read-only for root");
        } else {
            limit.emplace(before.size() + 8);
        }
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(s.form->isVisible());
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(platform::shownMessages().first().text,
                 QStringLiteral("Unable to write to %1.").arg(s.ws.iniPath()));
        QCOMPARE(platform::shownMessages().first().caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        QCOMPARE(editor->toPlainText().trimmed(), QStringLiteral("ekbir"));
        readOnly.reset();
        limit.reset();
        QCOMPARE(s.ini(), before);

        platform::clearShownMessages();
        platform::setNextAnswer(platform::mbNo);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!s.form->isVisible());
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(platform::shownMessages().first().text,
                 QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"));
        QCOMPARE(s.ini(), bookPasswordSection + designedEntries);
    }
};

SK_TEST_MAIN(TestViewSettings)
#include "test_view_settings.moc"
