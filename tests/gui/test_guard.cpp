// The error guard at the edge of slots and event handlers: our error class
// and standard exceptions raised in a slot are shown by the application's
// error report, the rest of the slot is abandoned, and the code that emitted
// the signal goes on.
#include "platform/application.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"

#include <QPushButton>
#include <QtTest>

#include <stdexcept>

using namespace platform;

class TestGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        clearAnswers();
        clearShownMessages();
    }

    void slotErrorsAreReportedAndTheSenderGoesOn_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("our error") << "ours"
                                   << "Kayıt bulunamadı.";
        QTest::newRow("standard exception") << "standard"
                                            << "bozuk.";
        QTest::newRow("no error") << ""
                                  << "";
    }
    void slotErrorsAreReportedAndTheSenderGoesOn() {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QPushButton button(QStringLiteral("Dene"));
        bool reachedEnd = false;
        int laterSlots = 0;
        // The slot fails part-way as the row says; the row without a failure
        // shows that the slot's end is reached when nothing goes wrong.
        QObject::connect(&button, &QPushButton::clicked, &button, guarded([&] {
            if (failure == u"ours")
                throw Error(QStringLiteral("Kayıt bulunamadı"));
            if (failure == u"standard")
                throw std::runtime_error("bozuk");
            reachedEnd = true;
        }));
        QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++laterSlots; });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(reachedEnd, failure.isEmpty());
        QCOMPARE(laterSlots, 1);
        if (failure.isEmpty()) {
            QVERIFY(shownMessages().isEmpty());
            return;
        }
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(shownMessages().first().text, shown);
        QVERIFY(shownMessages().first().type == MsgDlgType::Error);
    }

    void memberFunctionsTakeTheSignalsArguments() {
        struct Receiver {
            QString got;
            void take(const QString& text) {
                got = text;
                if (text == u"kötü")
                    throw Error(QStringLiteral("Kötü değer"));
            }
        } receiver;
        auto slot = guarded(&receiver, &Receiver::take);
        slot(QStringLiteral("iyi"));
        QCOMPARE(receiver.got, QStringLiteral("iyi"));
        QVERIFY(shownMessages().isEmpty());
        slot(QStringLiteral("kötü"));
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(shownMessages().first().text, QStringLiteral("Kötü değer."));
    }

    void runGuardedSaysWhetherTheWorkSucceeded() {
        QVERIFY(runGuarded([] {}));
        QVERIFY(!runGuarded([] { throw Error(QStringLiteral("Olmadı")); }));
        QCOMPARE(shownMessages().size(), 1);
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Sarmalkent 2.3"));
    setRecordShownMessages(true);
    setUnattended(true);
    TestGuard tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_guard.moc"
