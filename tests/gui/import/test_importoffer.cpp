// The offer at start-up when Data.mdb is an old (Jet) book: "Evet" converts it
// and the tree shows the book; "Hayır", a refused file or a wrong password
// change nothing and leave an empty tree. An old book without a password
// gets a new one, typed twice, kept in the settings file.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "import/jetimport.h"
#include "jetwriter.h"
#include "platform/error.h"
#include "platform/profile.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <functional>

using testsupport::bookPassword;
using testsupport::fileBytes;
using testsupport::topTexts;
using testsupport::tree;
using testsupport::Workspace;

namespace {

QStringList folder(const Workspace& ws) {
    QStringList names = QDir(ws.path(QString())).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("Sarmalkent.ini"));
    names.removeAll(QStringLiteral("win.ini"));
    std::sort(names.begin(), names.end());
    return names;
}

QList<QVariantList> oldRows() {
    return {{QStringLiteral("Giriş"), QStringLiteral("Başlarken"),
             testsupport::jetText1254(testsupport::rtfPage(QStringLiteral("ilk sayfa")))},
            {QStringLiteral("Giriş"), QStringLiteral("Kurulum"),
             testsupport::jetText1254(testsupport::rtfPage(QStringLiteral("kurulum")))},
            {QStringLiteral("Biçim"), QStringLiteral("Kalın"),
             testsupport::jetText1254(testsupport::rtfPage(QStringLiteral("kalın yazı")))}};
}

void writeOldBook(const Workspace& ws, const QString& withPassword = bookPassword,
                  testsupport::RowDamage damage = testsupport::RowDamage::None) {
    testsupport::JetOptions options;
    options.password = withPassword;
    options.damage = damage;
    testsupport::writeJetFile(ws.bookPath(), options, oldRows());
}

QDialog* passwordDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("NewBookPassword") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Runs the steps, one at a time, against the new-book password dialog once
// it is on the screen (it runs its own modal loop inside the window's
// creation); each step after the events of the one before.
class DialogScript : public QObject {
public:
    using Step = std::function<void(QDialog*)>;
    explicit DialogScript(QList<Step> steps) : m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, &DialogScript::tick);
        m_timer.start(10);
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    void tick() {
        QDialog* dialog = passwordDialog();
        if (!dialog || m_steps.isEmpty())
            return;
        m_steps.takeFirst()(dialog);
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->reject(); // end the modal loop so that the test can report
    }
    QList<Step> m_steps;
    QTimer m_timer;
};

QLineEdit* field(QDialog* d, const char* name) {
    return d->findChild<QLineEdit*>(QLatin1String(name));
}
// Both boxes, key by key with each key's text (Turkish letters have no
// ASCII key code).
DialogScript::Step type(const QString& first, const QString& second) {
    return [first, second](QDialog* d) {
        for (auto [name, text] : {std::pair{"NewPassword", first}, {"RepeatPassword", second}}) {
            field(d, name)->clear();
            for (QChar c : text)
                QTest::sendKeyEvent(QTest::Click, field(d, name), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    };
}
DialogScript::Step click(const char* name) {
    return [name](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    };
}

// Whether the book opens with the password.
bool opensWith(const QString& book, const QString& withPassword) {
    data::BookTable table;
    table.setFileName(book);
    table.setPassword(withPassword);
    try {
        table.open();
    } catch (const platform::Error&) {
        return false;
    }
    return table.recordCount() == 3;
}

} // namespace

class TestImportOffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    void yesConvertsAndTheTreeShowsTheBook() {
        Workspace ws(bookPassword);
        writeOldBook(ws);
        const QByteArray old = fileBytes(ws.bookPath());
        platform::setNextAnswer(platform::mbYes);
        TForm1 form;

        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].type, platform::MsgDlgType::Confirmation);
        QCOMPARE(shown[0].buttons, platform::mbYes | platform::mbNo);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Data.mdb programın eski sürümünün")),
                 qPrintable(shown[0].text));
        QVERIFY(shown[0].text.contains(QStringLiteral("Data.jet-yedek.mdb")));
        QCOMPARE(shown[1].type, platform::MsgDlgType::Information);
        QVERIFY2(shown[1].text.contains(QStringLiteral("3 kayıt dönüştürüldü")),
                 qPrintable(shown[1].text));

        QVERIFY(form.Table1->active());
        QCOMPARE(topTexts(form), (QStringList{QStringLiteral("Giriş"), QStringLiteral("Biçim")}));
        QCOMPARE(tree(form)->currentItem()->text(0), QStringLiteral("Başlarken"));
        auto* editor = form.findChild<bound::DBRichEdit*>(QStringLiteral("Yazi"));
        QVERIFY(editor->toPlainText().contains(QStringLiteral("ilk sayfa")));
        QCOMPARE(folder(ws),
                 (QStringList{QStringLiteral("Data.jet-yedek.mdb"), QStringLiteral("Data.mdb")}));
        QCOMPARE(fileBytes(ws.path(QStringLiteral("Data.jet-yedek.mdb"))), old);
    }

    void noChangesNothing() {
        Workspace ws(bookPassword);
        writeOldBook(ws);
        const QByteArray old = fileBytes(ws.bookPath());
        platform::setNextAnswer(platform::mbNo);
        TForm1 form;
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(!form.Table1->active());
        QCOMPARE(tree(form)->topLevelItemCount(), 0);
        QCOMPARE(folder(ws), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(ws.bookPath()), old);
    }

    // A wrong database password in the settings file: the conversion says
    // so and the old file stays as it was.
    void aWrongPasswordIsRefused() {
        Workspace ws(QStringLiteral("başka"));
        writeOldBook(ws);
        const QByteArray old = fileBytes(ws.bookPath());
        platform::setNextAnswer(platform::mbYes);
        TForm1 form;
        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].type, platform::MsgDlgType::Error);
        QVERIFY2(shown[1].text.contains(QStringLiteral("veritabanı şifresi yanlış ya da eksik")),
                 qPrintable(shown[1].text));
        QVERIFY(!form.Table1->active());
        QCOMPARE(tree(form)->topLevelItemCount(), 0);
        QCOMPARE(folder(ws), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(ws.bookPath()), old);
    }

    // An old book without a password and no password in the settings file:
    // the new book still gets one. Two that differ and an empty one are
    // refused; the one confirmed encrypts the book and goes into the
    // settings file, where the next start finds it (with its blanks).
    void anOldBookWithoutPasswordGetsANewOne() {
        Workspace ws;
        writeOldBook(ws, QString());
        platform::setNextAnswer(platform::mbYes); // the offer
        platform::setNextAnswer(platform::mbOK);  // the two passwords differ
        platform::setNextAnswer(platform::mbOK);  // an empty password
        const QString chosen = QStringLiteral(" Gizli şifre ");
        DialogScript script(
            {[](QDialog* d) {
                 QCOMPARE(d->windowTitle(), QStringLiteral("Yeni Kitap Şifresi"));
                 for (const char* name : {"NewPassword", "RepeatPassword"}) {
                     QCOMPARE(field(d, name)->echoMode(), QLineEdit::Password);
                     field(d, name)->setText(QStringLiteral("abc"));
                     QCOMPARE(field(d, name)->displayText(), QStringLiteral("***"));
                 }
             },
             type(QStringLiteral("bir"), QStringLiteral("iki")), click("OkButton"),
             [](QDialog* d) {
                 QVERIFY(d->isVisible());
                 QCOMPARE(field(d, "NewPassword")->text(), QString());
             },
             type(QString(), QString()), click("OkButton"), type(chosen, chosen),
             [](QDialog* d) { QTest::keyClick(field(d, "RepeatPassword"), Qt::Key_Return); }});
        TForm1 form;
        QVERIFY(script.done());

        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[1].type, platform::MsgDlgType::Error);
        QVERIFY2(shown[1].text.startsWith(QStringLiteral("Girdiğiniz iki şifre aynı değil")),
                 qPrintable(shown[1].text));
        QCOMPARE(shown[2].type, platform::MsgDlgType::Error);
        QCOMPARE(shown[2].text, QStringLiteral("Şifre olarak boşluk giremezsiniz"));
        QCOMPARE(shown[3].type, platform::MsgDlgType::Information);
        QVERIFY2(shown[3].text.contains(QStringLiteral("3 kayıt dönüştürüldü")),
                 qPrintable(shown[3].text));

        QVERIFY(form.Table1->active());
        QCOMPARE(topTexts(form), (QStringList{QStringLiteral("Giriş"), QStringLiteral("Biçim")}));
        QCOMPARE(platform::getPrivateProfileString(QStringLiteral("Veritabani"),
                                                   QStringLiteral("Sifre"), QString(),
                                                   ws.iniPath()),
                 chosen);
        QVERIFY(opensWith(ws.bookPath(), chosen));
        QVERIFY(!opensWith(ws.bookPath(), QString()));
    }

    // "İptal" in the password dialog converts nothing and writes nothing.
    void givingUpTheNewPasswordChangesNothing() {
        Workspace ws;
        writeOldBook(ws, QString());
        const QByteArray old = fileBytes(ws.bookPath());
        const QByteArray ini = fileBytes(ws.iniPath());
        platform::setNextAnswer(platform::mbYes);
        DialogScript script(
            {type(QStringLiteral("a"), QStringLiteral("a")), click("CancelButton")});
        TForm1 form;
        QVERIFY(script.done());
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(!form.Table1->active());
        QCOMPARE(folder(ws), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(ws.bookPath()), old);
        QCOMPARE(fileBytes(ws.iniPath()), ini);
    }

    // A conversion that fails after the password was kept puts the settings
    // file's old value back.
    void aFailedConversionTakesTheNewPasswordBack() {
        Workspace ws;
        writeOldBook(ws, QString(), testsupport::RowDamage::NegativeLength);
        const QByteArray old = fileBytes(ws.bookPath());
        platform::setNextAnswer(platform::mbYes);
        DialogScript script(
            {type(QStringLiteral("yeni"), QStringLiteral("yeni")), click("OkButton")});
        TForm1 form;
        QVERIFY(script.done());
        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].type, platform::MsgDlgType::Error);
        QVERIFY2(shown[1].text.contains(QStringLiteral("bozuk")), qPrintable(shown[1].text));
        QVERIFY(!form.Table1->active());
        QCOMPARE(platform::getPrivateProfileString(QStringLiteral("Veritabani"),
                                                   QStringLiteral("Sifre"), QStringLiteral("?"),
                                                   ws.iniPath()),
                 QString());
        QCOMPARE(folder(ws), QStringList{QStringLiteral("Data.mdb")});
        QCOMPARE(fileBytes(ws.bookPath()), old);
    }

    // The conversion's progress dialog, cancelled with its "İptal" button
    // while a big book is converted: the user is told, the old file stays
    // exactly as it was and nothing else is left in the folder.
    void cancellingTheProgressDialogChangesNothing() {
        Workspace ws(bookPassword);
        QList<QVariantList> rows;
        const QString page = testsupport::jetText1254(
            testsupport::rtfPage(QStringLiteral("uzun bir sayfa ").repeated(40)));
        for (int i = 0; i < 20000; ++i)
            rows.append({QStringLiteral("Konu %1").arg(i / 20), QString::number(i), page});
        testsupport::JetOptions options;
        options.password = bookPassword;
        testsupport::writeJetFile(ws.bookPath(), options, rows);
        const QByteArray old = fileBytes(ws.bookPath());
        platform::setNextAnswer(platform::mbYes);
        bool seen = false;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("ImportProgress") || !w->isVisible())
                    continue;
                for (auto* b : w->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("İptal") && !seen) {
                        seen = true;
                        QTest::mouseClick(b, Qt::LeftButton);
                    }
            }
        });
        cancel.start(20);
        TForm1 form;
        cancel.stop();
        QVERIFY2(seen, "the conversion ended before its progress dialog showed");
        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].type, platform::MsgDlgType::Information);
        QCOMPARE(shown[1].text, QStringLiteral("Dönüştürme iptal edildi; hiçbir şey değişmedi."));
        QVERIFY(!form.Table1->active());
        QCOMPARE(tree(form)->topLevelItemCount(), 0);
        QCOMPARE(folder(ws), QStringList{QStringLiteral("Data.mdb")});
        QVERIFY(QDir(ws.path(QString()))
                    .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
        QCOMPARE(fileBytes(ws.bookPath()), old);
    }

    // The new book is written and checked but cannot take the old one's
    // name: the window says the old file is as it was and stays empty.
    void aFailedSwapLeavesTheOldBookAndSaysSo() {
        Workspace ws(bookPassword);
        writeOldBook(ws);
        const QByteArray old = fileBytes(ws.bookPath());
        import::setSwapOperationForTests(
            [](import::SwapStepForTests step, const char* from, const char* to) {
                if (step == import::SwapStepForTests::Rename) {
                    errno = EIO;
        return -1;
    }
    return import::realSwapOperationForTests(step, from, to);
            });
            const auto unhook = qScopeGuard([] { import::setSwapOperationForTests({}); });
            platform::setNextAnswer(platform::mbYes);
            TForm1 form;
            const auto& shown = platform::shownMessages();
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[1].type, platform::MsgDlgType::Error);
            QVERIFY2(
                shown[1].text.startsWith(QStringLiteral("Yeni kitap Data.mdb adına taşınamadı")),
                qPrintable(shown[1].text));
            QVERIFY2(shown[1].text.endsWith(QStringLiteral("Eski dosya olduğu gibi duruyor.")),
                     qPrintable(shown[1].text));
            QVERIFY(!form.Table1->active());
            QCOMPARE(tree(form)->topLevelItemCount(), 0);
            QCOMPARE(folder(ws), QStringList{QStringLiteral("Data.mdb")});
            QCOMPARE(fileBytes(ws.bookPath()), old);
            }

            // An Access 97 file is recognised and refused without an offer.
            void aJet3FileIsRefusedWithItsOwnMessage() {
                Workspace ws(bookPassword);
                QByteArray bytes = testsupport::buildJetFile(testsupport::JetOptions(), oldRows());
                bytes[0x14] = 0;
                QFile file(ws.bookPath());
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(bytes);
                file.close();
                TForm1 form;
                const auto& shown = platform::shownMessages();
                QCOMPARE(shown.size(), 1);
                QCOMPARE(shown[0].type, platform::MsgDlgType::Error);
                QVERIFY(shown[0].text.contains(QStringLiteral("Access 97 (Jet 3)")));
                QVERIFY(!form.Table1->active());
                QCOMPARE(fileBytes(ws.bookPath()), bytes);
            }
            }
            ;

            SK_TEST_MAIN(TestImportOffer)
#include "test_importoffer.moc"
