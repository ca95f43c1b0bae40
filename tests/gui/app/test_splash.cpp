// The splash window: its title is drawn whole inside its bevel, in the
// fonts this machine has, and its status line names the version.

#include "app/splash.h"
#include "testsupport.h"

#include <QLabel>

class TestSplash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleFitsInsideTheBevel() {
        TSplashFrm splash;
        const QFont font = splash.titleFont();
        QVERIFY(font.bold());
        QVERIFY(font.pixelSize() <= 32);
        const QFontMetrics metrics(font, &splash);
        const QRect box = TSplashFrm::titleBox();
        // The text and its shadow two pixels to the right stay left of the
        // bevel's inner right edge (16 + 265 - 1).
        QVERIFY2(box.left() + metrics.horizontalAdvance(TSplashFrm::titleText()) + 2 <= 280,
                 qPrintable(QString::number(metrics.horizontalAdvance(TSplashFrm::titleText()))));
        QVERIFY(metrics.height() <= box.height() + 2);
    }

    void statusLineNamesTheVersion() {
        TSplashFrm splash;
        QCOMPARE(splash.Label4->text(), QStringLiteral("Sarmalkent 2.3 hazırlanıyor..."));
    }
};

SK_TEST_MAIN(TestSplash)
#include "test_splash.moc"
