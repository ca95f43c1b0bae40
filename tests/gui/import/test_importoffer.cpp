// The offer at start-up when Data.mdb is an old (Jet) book: "Evet" converts it
// and the tree shows the book; "Hayır", a refused file or a wrong password
// change nothing and leave an empty tree.

#include "app/kitap.h"
#include "book/topictree.h"
#include "data/booktable.h"
#include "data/dbrichedit.h"
#include "jetwriter.h"
#include "testsupport.h"

#include <QDir>

using testsupport::Workspace;

namespace {

const QString password = QStringLiteral("Sayfa;Kilit");

QByteArray fileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

TopicTree* tree(TForm1& form) {
    return form.findChild<TopicTree*>(QStringLiteral("TreeView1"));
}

QStringList topTexts(TForm1& form) {
    QStringList texts;
    for (int i = 0; i < tree(form)->topLevelItemCount(); ++i)
        texts << tree(form)->topLevelItem(i)->text(0);
    return texts;
}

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

void writeOldBook(const Workspace& ws, const QString& withPassword = password) {
    testsupport::JetOptions options;
    options.password = withPassword;
    testsupport::writeJetFile(ws.bookPath(), options, oldRows());
}

} // namespace

class TestImportOffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        platform::clearAnswers();
        platform::clearShownMessages();
    }

    void yesConvertsAndTheTreeShowsTheBook() {
        Workspace ws(password);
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
        auto* editor = form.findChild<data::DBRichEdit*>(QStringLiteral("Yazi"));
        QVERIFY(editor->toPlainText().contains(QStringLiteral("ilk sayfa")));
        QCOMPARE(folder(ws),
                 (QStringList{QStringLiteral("Data.jet-yedek.mdb"), QStringLiteral("Data.mdb")}));
        QCOMPARE(fileBytes(ws.path(QStringLiteral("Data.jet-yedek.mdb"))), old);
    }

    void noChangesNothing() {
        Workspace ws(password);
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

    // An Access 97 file is recognised and refused without an offer.
    void aJet3FileIsRefusedWithItsOwnMessage() {
        Workspace ws(password);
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
};

SK_TEST_MAIN(TestImportOffer)
#include "test_importoffer.moc"
