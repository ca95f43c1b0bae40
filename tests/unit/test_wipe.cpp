// Wiping secrets: a buffer held by one string alone is zeroed in place, all
// of its allocation; a buffer other strings share is left to them.

#include "platform/wipe.h"
#include "testsupport.h"

#include <algorithm>

class TestWipe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zeroesTheWholeBufferOfItsOwn() {
        QByteArray bytes("uzun bir parola, sonra kısaldı");
        bytes.truncate(4); // the rest stays in the allocation
        const qsizetype capacity = bytes.capacity();
        platform::wipe(bytes);
        QVERIFY(bytes.isEmpty());
        QCOMPARE(bytes.capacity(), capacity);
        const char* data = bytes.constData();
        QVERIFY(std::all_of(data, data + capacity, [](char c) { return c == 0; }));

        QString text = QStringLiteral("Sayfa;Kilit");
        text.detach();
        text.chop(5);
        const qsizetype length = text.capacity();
        platform::wipe(text);
        QVERIFY(text.isEmpty());
        const QChar* chars = text.constData();
        QVERIFY(std::all_of(chars, chars + length, [](QChar c) { return c.unicode() == 0; }));
    }

    void leavesASharedBufferToItsOtherHolders() {
        const QString kept = QString::fromUtf8("paylaşılan parola");
        QString copy = kept;
        platform::wipe(copy);
        QVERIFY(copy.isEmpty());
        QCOMPARE(kept, QString::fromUtf8("paylaşılan parola"));
    }
};

SK_TEST_MAIN(TestWipe)
#include "test_wipe.moc"
