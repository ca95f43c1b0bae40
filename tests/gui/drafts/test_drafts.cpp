// Drafts through the real window: typing leaves a draft of the page once
// typing pauses or the editor loses the focus; a post, "Hayır" at the save
// question or a move that stores the page removes it; after the program was
// killed, the next start offers the draft, which restores into the editor as
// an edit not yet stored, is shown beside the stored page, or is discarded;
// a page changed by another connection meanwhile is offered with that said;
// a damaged store is reported and set aside, and the book opens all the same.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "data/draftstore.h"
#include "data/pagehistory.h"
#include "drafts/draftcontroller.h"
#include "drafts/draftoffer.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <csignal>

using testsupport::BookScene;
using testsupport::DialogScript;
using namespace platform;

namespace {

DraftController* drafts(const BookScene& s) {
    return s.form->findChild<DraftController*>(QStringLiteral("DraftController"));
}

// Opens the scene's book with a connection of the test's own, as another
// copy of the program would.
void openOther(const BookScene& s, data::BookTable& table) {
    table.setFileName(s.ws.bookPath());
    table.setPassword(s.password());
    table.open();
}

// The drafts the book's store holds, read as a later start would.
QList<data::Draft> storedDrafts(const BookScene& s) {
    if (s.form)
        drafts(s)->flush();
    data::BookTable table;
    openOther(s, table);
    data::DraftStore store;
    store.open(data::DraftStore::pathFor(s.ws.bookPath()), data::draftKey(table));
    return store.all();
}

// The program ends without the save question, as when it is killed: the
// window goes, and the page being edited is neither stored nor dropped.
void crash(BookScene& s) {
    drafts(s)->flush();
    s.form.reset();
}

void otherStores(const BookScene& s, const QString& subtopic, const QByteArray& page) {
    data::BookTable other;
    openOther(s, other);
    other.gotoBookmark(other.find(QStringLiteral("Giriş"), subtopic));
    other.edit();
    other.setFieldValue(QStringLiteral("Aciklama"), page);
    other.post();
}

QTreeWidget* offerList(QWidget* dialog) {
    return dialog->findChild<QTreeWidget*>(QStringLiteral("TaslakListesi"));
}

DialogScript::Step click(const char* button) {
    return [button](QWidget* dialog) {
        auto* push = dialog->findChild<QPushButton*>(QLatin1String(button));
        QVERIFY2(push, button);
        QTest::mouseClick(push, Qt::LeftButton);
    };
}

} // namespace

class TestDrafts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { DraftController::setPauseMsForTests(50); }
    void init() {
        testsupport::clearDialogs();
        DraftController::setPauseMsForTests(50);
    }

    // A draft is written once typing pauses, holds the typed text, and goes
    // when the edit ends by the user's choice.
    void editEndRemovesTheDraft_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("Kaydet") << "kaydet";
        QTest::newRow("a move stores the page") << "move";
        QTest::newRow("Hayır at the save question") << "hayir";
        QTest::newRow("Evet at the save question") << "evet";
    }
    void editEndRemovesTheDraft() {
        QFETCH(QString, end);
        BookScene s;
        TForm1& form = s.window();
        testsupport::typeInPage(form, "Taslak metni ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
        const data::Draft draft = storedDrafts(s).first();
        QCOMPARE(draft.page, form.Table1->bookmark());
        QCOMPARE(draft.altkonu, QStringLiteral("Başlarken"));
        QVERIFY(draft.body.contains("Taslak metni "));
        if (end == "kaydet") {
            testsupport::idle();
            testsupport::clickButton(form, QStringLiteral("BtnKaydet"));
        } else if (end == "move") {
            s.clickNode(s.node("Biçim", "Kalın"));
        } else {
            setNextAnswer(end == "hayir" ? mbNo : mbYes);
            QVERIFY(form.close());
        }
        QCOMPARE(s.storedPage("Başlarken").contains("Taslak metni "), end != "hayir");
        QVERIFY(storedDrafts(s).isEmpty());
    }

    // Leaving the editor writes the draft at once, without waiting for the
    // pause; nothing is written while the page is only browsed.
    void focusLossWritesAtOnce() {
        DraftController::setPauseMsForTests(600000);
        BookScene s;
        TForm1& form = s.window();
        s.clickNode(s.node("Biçim", "Kalın"));
        QVERIFY(storedDrafts(s).isEmpty());
        testsupport::typeInPage(form, "Odak ");
        QTest::qWait(100);
        QVERIFY(storedDrafts(s).isEmpty());
        s.tree()->setFocus();
        QTRY_VERIFY(!s.editor()->hasFocus());
        QCOMPARE(storedDrafts(s).size(), 1);
        QVERIFY(storedDrafts(s).first().body.contains("Odak "));
        QCOMPARE(storedDrafts(s).first().altkonu, QStringLiteral("Kalın"));
    }

    // After a crash the draft is offered and restored into the editor as an
    // edit not yet stored; "Kaydet" then stores it and the draft goes.
    void restoreAfterCrash() {
        BookScene s;
        testsupport::typeInPage(s.window(), "Kurtarilacak ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
        crash(s);
        QVERIFY(!s.storedPage("Başlarken").contains("Kurtarilacak"));
        DialogScript script;
        script.then(QStringLiteral("TaslakDlg"), [](QWidget* dialog) {
            QTreeWidget* list = offerList(dialog);
            QVERIFY(list);
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Giriş / Başlarken"));
            QCOMPARE(list->topLevelItem(0)->text(2), QString());
            click("BtnGeriYukle")(dialog);
        });
        s.openWindow(BookScene::Show::Exposed);
        QTRY_COMPARE(script.done(), 1);
        QCOMPARE(s.state(), data::TableState::Edit);
        QCOMPARE(testsupport::highlighted(s.window()), QStringLiteral("Giriş/Başlarken"));
        QVERIFY(s.page().contains("Kurtarilacak"));
        QVERIFY(!s.storedPage("Başlarken").contains("Kurtarilacak"));
        // The restored edit is kept as a draft too until it is stored.
        QCOMPARE(storedDrafts(s).size(), 1);
        testsupport::idle();
        testsupport::clickButton(s.window(), QStringLiteral("BtnKaydet"));
        QVERIFY(s.storedPage("Başlarken").contains("Kurtarilacak "));
        QVERIFY(storedDrafts(s).isEmpty());
    }

    // A draft of a page that another connection changed since is offered
    // with the warning; restoring asks first, the two versions can be seen
    // side by side, and "At" discards the draft, leaving the other text.
    void changedPageIsOfferedWithTheWarning() {
        BookScene s;
        testsupport::typeInPage(s.window(), "Benim taslagim ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
        crash(s);
        otherStores(s, QStringLiteral("Başlarken"), testsupport::rtfPage("baskasi"));
        setNextAnswer(mbNo);  // restore anyway? no
        setNextAnswer(mbYes); // discard the draft? yes
        DialogScript script;
        script.then(QStringLiteral("TaslakDlg"), [](QWidget* dialog) {
            QCOMPARE(offerList(dialog)->topLevelItem(0)->text(2), DraftOfferDialog::changedText());
            click("BtnGeriYukle")(dialog);
        });
        script.then(QStringLiteral("TaslakDlg"), click("BtnGoster"));
        script.then(QStringLiteral("SayfaKarsilastirDlg"), [](QWidget* dialog) {
            auto* left = dialog->findChild<QTextEdit*>(QStringLiteral("SolSayfa"));
            auto* right = dialog->findChild<QTextEdit*>(QStringLiteral("SagSayfa"));
            QVERIFY(left->toPlainText().contains("baskasi"));
            QVERIFY(right->toPlainText().contains("Benim taslagim"));
            QVERIFY(left->isReadOnly() && right->isReadOnly());
            click("BtnKapat")(dialog);
        });
        script.then(QStringLiteral("TaslakDlg"), click("BtnAt"));
        s.openWindow(BookScene::Show::Exposed);
        QTRY_COMPARE(script.done(), 4);
        const auto& shown = shownMessages();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].text.contains("başka bir kopya"));
        QVERIFY(shown[1].text.contains("taslağı atılsın mı"));
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(s.page().contains("baskasi"));
        QVERIFY(storedDrafts(s).isEmpty());
        QVERIFY(s.storedPage("Başlarken").contains("baskasi"));
    }

    // Restoring over the warning, when the user says so: the draft comes
    // into the editor, and the other text stays stored until "Kaydet".
    void changedPageRestoredWhenTheUserSaysSo() {
        BookScene s;
        testsupport::typeInPage(s.window(), "Benim taslagim ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
        crash(s);
        otherStores(s, QStringLiteral("Başlarken"), testsupport::rtfPage("baskasi"));
        setNextAnswer(mbYes);
        DialogScript script;
        script.then(QStringLiteral("TaslakDlg"), click("BtnGeriYukle"));
        s.openWindow(BookScene::Show::Exposed);
        QTRY_COMPARE(script.done(), 1);
        QCOMPARE(s.state(), data::TableState::Edit);
        QVERIFY(s.page().contains("Benim taslagim"));
        QVERIFY(s.storedPage("Başlarken").contains("baskasi"));
        // The draft now records the version stored, so a later start offers
        // it without the warning.
        crash(s);
        DialogScript again;
        again.then(QStringLiteral("TaslakDlg"), [](QWidget* dialog) {
            QCOMPARE(offerList(dialog)->topLevelItem(0)->text(2), QString());
            click("BtnKapat")(dialog);
        });
        s.openWindow(BookScene::Show::Exposed);
        QTRY_COMPARE(again.done(), 1);
        // "Kapat" keeps the draft for the next start.
        QCOMPARE(storedDrafts(s).size(), 1);
    }

    // Several pages with drafts: each is settled in turn; the rest come back
    // once the restored page is stored.
    void severalPagesOneAtATime() {
        BookScene s;
        s.clickNode(s.node("Biçim", "Kalın"));
        testsupport::typeInPage(s.window(), "Iki ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
        crash(s);
        {
            // A draft of a second page, as a second window would leave.
            data::BookTable table;
            openOther(s, table);
            data::DraftStore store;
            store.open(data::DraftStore::pathFor(s.ws.bookPath()), data::draftKey(table));
            data::Draft other = store.all().first();
            other.page = table.find(QStringLiteral("Giriş"), QStringLiteral("Kurulum"));
            other.konu = QStringLiteral("Giriş");
            other.altkonu = QStringLiteral("Kurulum");
            other.base.clear();
            other.body = testsupport::rtfPage("Kurulum taslagi");
            store.write(other);
        }
        DialogScript script;
        script.then(QStringLiteral("TaslakDlg"), [](QWidget* dialog) {
            QTreeWidget* list = offerList(dialog);
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Giriş / Kurulum"));
            QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Biçim / Kalın"));
            click("BtnGeriYukle")(dialog);
        });
        s.openWindow(BookScene::Show::Exposed);
        QTRY_COMPARE(script.done(), 1);
        QCOMPARE(testsupport::highlighted(s.window()), QStringLiteral("Giriş/Kurulum"));
        QVERIFY(s.page().contains("Kurulum taslagi"));
        // Storing it brings the other draft up.
        script.then(QStringLiteral("TaslakDlg"), [](QWidget* dialog) {
            QCOMPARE(offerList(dialog)->topLevelItemCount(), 1);
            click("BtnGeriYukle")(dialog);
        });
        testsupport::idle();
        testsupport::clickButton(s.window(), QStringLiteral("BtnKaydet"));
        QTRY_COMPARE(script.done(), 2);
        QCOMPARE(s.state(), data::TableState::Edit);
        QCOMPARE(testsupport::highlighted(s.window()), QStringLiteral("Biçim/Kalın"));
        QVERIFY(s.page().contains("Iki"));
        testsupport::idle();
        testsupport::clickButton(s.window(), QStringLiteral("BtnKaydet"));
        QVERIFY(s.storedPage("Kalın").contains("Iki "));
        QVERIFY(s.storedPage("Kurulum").contains("Kurulum taslagi"));
        QVERIFY(storedDrafts(s).isEmpty());
    }

    // A draft whose page was deleted since: from the deleted pages the page
    // comes back to its topic with the draft in the editor, not yet stored;
    // deleted for good, the draft is stored as a new page of its topic under
    // the page's name (the topic made again when it went with the page),
    // and the tree shows it.
    void draftOfDeletedPageIsRestored_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("forGood");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<QString>("storedAs");
        QTest::newRow("in the deleted pages") << "Giriş"
                                              << "Başlarken" << false << false << "Başlarken";
        QTest::newRow("deleted for good with its topic") << "Biçim"
                                                         << "Kalın" << true << false << "Kalın";
        QTest::newRow("deleted for good, its name taken again")
            << "Giriş"
            << "Başlarken" << true << true << "Başlarken (2)";
    }
    void draftOfDeletedPageIsRestored() {
        QFETCH(QString, topic);
        QFETCH(QString, page);
        QFETCH(bool, forGood);
        QFETCH(bool, nameTaken);
        QFETCH(QString, storedAs);
        BookScene s;
        s.clickNode(s.node(topic, page));
        testsupport::typeInPage(s.window(), "Sakli metin ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
        crash(s);
        {
            // Another copy deletes the page meanwhile.
            data::BookTable other;
            openOther(s, other);
            data::history::Recorder recorder(other);
            other.gotoBookmark(other.find(topic, page));
            other.remove();
            if (forGood)
                data::history::purgeAllDeleted(other.connection());
            if (nameTaken) {
                other.insert();
                other.setFieldValue(QStringLiteral("Konu"), topic);
                other.setFieldValue(QStringLiteral("Altkonu"), page);
                other.setFieldValue(QStringLiteral("Aciklama"), testsupport::rtfPage("yeni"));
                other.post();
            }
        }
        DialogScript script;
        script.then(QStringLiteral("TaslakDlg"), [](QWidget* dialog) {
            QCOMPARE(offerList(dialog)->topLevelItemCount(), 1);
            click("BtnGeriYukle")(dialog);
        });
        s.openWindow(BookScene::Show::Exposed);
        QTRY_COMPARE(script.done(), 1);
        QVERIFY(s.node(topic, storedAs));
        QCOMPARE(testsupport::highlighted(s.window()), topic + u'/' + storedAs);
        QVERIFY(s.page().contains("Sakli metin"));
        QVERIFY(data::history::deletedPages(s.table()->connection()).isEmpty());
        if (forGood) {
            QCOMPARE(s.state(), data::TableState::Browse);
            QCOMPARE(shownMessages().size(), 1);
            QVERIFY(shownMessages()[0].text.contains(storedAs));
            if (nameTaken)
                QVERIFY(s.storedPage(page).contains("yeni"));
        } else {
            // The page is back as it was; the draft is an edit not yet
            // stored, kept as the draft of the page as it now is.
            QCOMPARE(s.state(), data::TableState::Edit);
            QVERIFY(s.storedPage(page).contains("bir"));
            QVERIFY(!s.storedPage(page).contains("Sakli"));
            QCOMPARE(storedDrafts(s).size(), 1);
            QCOMPARE(storedDrafts(s).first().page, s.table()->bookmark());
            testsupport::idle();
            testsupport::clickButton(s.window(), QStringLiteral("BtnKaydet"));
        }
        QVERIFY(s.storedPage(storedAs).contains("Sakli metin "));
        QVERIFY(storedDrafts(s).isEmpty());
    }

    // A store that cannot be read is reported once and set aside; the book
    // opens, and new drafts are kept in a new store.
    void damagedStoreIsSetAside() {
        BookScene s(BookScene::Later{});
        s.makeBook(testsupport::standardPages());
        const QString path = data::DraftStore::pathFor(s.ws.bookPath());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        testsupport::writeFile(path, QByteArray(10000, 'z'));
        s.openWindow(BookScene::Show::Exposed);
        const auto& shown = shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains("Taslak deposu bozuk"));
        QVERIFY(s.table()->active());
        QVERIFY(s.node("Biçim", "Kalın"));
        const QStringList aside =
            QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".bozuk-*"});
        QCOMPARE(aside.size(), 1);
        testsupport::typeInPage(s.window(), "Yeni taslak ");
        QTRY_COMPARE(storedDrafts(s).size(), 1);
    }

    // The program is killed at random moments while it types, posts and
    // writes drafts; every acknowledged post is in the book, and the next
    // start offers the last acknowledged draft.
    void killedWhileTypingOffersTheLastDraft() {
        for (int round = 0; round < 3; ++round) {
            BookScene s(BookScene::Later{});
            s.makeBook(testsupport::standardPages());
            QProcess typer;
            typer.setProgram(QCoreApplication::applicationDirPath() + "/drafttyper");
            typer.setArguments({QFileInfo(s.ws.bookPath()).absolutePath(),
                                QCoreApplication::organizationName(),
                                QCoreApplication::applicationName()});
            typer.start();
            QVERIFY(typer.waitForStarted());
            const int killAfter = 6 + int(QRandomGenerator::global()->bounded(20));
            QByteArray out;
            int lastPost = 0;
            int lastDraft = 0;
            int lines = 0;
            QElapsedTimer clock;
            clock.start();
            while (typer.state() == QProcess::Running && clock.elapsed() < 60000) {
                typer.waitForReadyRead(1000);
                out += typer.readAllStandardOutput();
                while (out.contains('\n')) {
                    const int end = out.indexOf('\n');
                    const QList<QByteArray> words = out.left(end).split(' ');
                    out.remove(0, end + 1);
                    if (words.size() != 2)
                        continue;
                    ++lines;
                    (words[0] == "post" ? lastPost : lastDraft) = words[1].toInt();
                }
                if (lines >= killAfter && lastDraft > lastPost)
                    break;
            }
            QVERIFY2(lastDraft > lastPost, out.constData());
            ::kill(pid_t(typer.processId()), SIGKILL);
            typer.waitForFinished();
            const QByteArray stored = s.storedPage("Başlarken");
            for (int word = 1; word <= lastPost; ++word)
                QVERIFY(
                    stored.contains(QString::fromLatin1(word == lastPost ? "kelime%1" : "kelime%1 ")
                                        .arg(word)
                                        .toUtf8()));
            // The program may have gone on to post the page before it was
            // killed, which removes the draft: then the book has the words.
            if (storedDrafts(s).isEmpty()) {
                QVERIFY(stored.contains(QStringLiteral("kelime%1").arg(lastDraft).toUtf8()));
                continue;
            }
            DialogScript script;
            script.then(QStringLiteral("TaslakDlg"), click("BtnGeriYukle"));
            s.openWindow(BookScene::Show::Exposed);
            QTRY_COMPARE(script.done(), 1);
            QCOMPARE(s.state(), data::TableState::Edit);
            const QString page = s.page();
            for (int word = 1; word <= lastDraft; ++word)
                QVERIFY2(page.contains(QStringLiteral("kelime%1").arg(word)),
                         qPrintable(QString::number(word)));
            s.form.reset();
        }
    }
};

SK_TEST_MAIN(TestDrafts)
#include "test_drafts.moc"
