// The About box and the web links: texts, the link colours under the mouse,
// a fresh box (blue links) at every showing, Esc leaving it open, and the
// addresses handed to the browser (recorded here instead of opened).

#include "about/hakkinda.h"
#include "about/weblink.h"
#include "app/kitap.h"
#include "book/topictree.h"
#include "guifixture.h"
#include "platform/linklabel.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

namespace {

// The colours the label is painted in.
QColor textColour(const QLabel* label) {
    return label->palette().color(label->foregroundRole());
}
QColor backColour(const QLabel* label) {
    return label->palette().color(label->backgroundRole());
}

QLabel* label(QWidget* w, const char* name) {
    return w->findChild<QLabel*>(QLatin1String(name));
}

TAbout* shownAbout() {
    return testsupport::shownWindow<TAbout>();
}

// Acts once on the About box while it is shown modally, then closes it with
// its close box.
class AboutUser : public QObject {
public:
    explicit AboutUser(std::function<void(TAbout*)> act) : m_act(std::move(act)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            TAbout* about = shownAbout();
            if (!about)
                return;
            m_timer.stop();
            ++seen;
            exposed = QTest::qWaitForWindowExposed(about);
            if (exposed)
                m_act(about);
            about->close();
        });
        m_timer.start(10);
    }
    int seen = 0;
    // Whether the box came on the screen before it was acted on.
    bool exposed = false;

private:
    std::function<void(TAbout*)> m_act;
    QTimer m_timer;
};

// Moves the mouse onto a point of a control, as a person would.
void moveOnto(QWidget* w, QPoint pos = QPoint(4, 4)) {
    QTest::mouseMove(w, pos);
    QCoreApplication::processEvents();
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { weblink::setRecordingForTests(true); }
    void init() {
        weblink::clearRecordedAddresses();
        platform::clearShownMessages();
    }

    void texts() {
        TAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("Program Hakkında"));
        // 328 wide unless an address needs more: no link is cut.
        QCOMPARE(about.height(), 174);
        QVERIFY(about.width() >= 328);
        for (const char* name : {"Label3", "Label4"}) {
            QLabel* link = label(&about, name);
            const QPoint right = link->mapTo(&about, QPoint(link->width(), 0));
            QVERIFY2(right.x() <= about.width(), name);
            QVERIFY(link->fontMetrics().horizontalAdvance(link->text()) <= link->width());
        }
        QCOMPARE(about.pos(), QPoint(438, 208));
        QLabel* title = label(&about, "Label2");
        QLabel* shadow = label(&about, "Label1");
        QCOMPARE(title->text(), QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(shadow->text(), title->text());
        QCOMPARE(shadow->pos() - title->pos(), QPoint(2, 2));
        QVERIFY(title->font().bold());
        QCOMPARE(textColour(shadow), QColor(Qt::gray));
        QCOMPARE(label(&about, "Label3")->text(), weblink::forumSiteAddress());
        QCOMPARE(label(&about, "Label4")->text(), weblink::secondSiteAddress());
        for (const char* name : {"Label3", "Label4"}) {
            QCOMPARE(textColour(label(&about, name)), QColor(Qt::blue));
            QVERIFY(label(&about, name)->font().bold());
            QCOMPARE(label(&about, name)->cursor().shape(), Qt::PointingHandCursor);
        }
        QLabel* notice = label(&about, "Label5");
        QVERIFY(!notice->text().isEmpty());
        QCOMPARE(textColour(notice), QColor(Qt::yellow));
        QCOMPARE(notice->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(notice->wordWrap());
        QVERIFY(!label(&about, "Image1")->pixmap().isNull());
        // The addresses are whole web addresses, under the build's settings.
        QVERIFY(weblink::forumSiteAddress().contains("://"));
        QVERIFY(weblink::secondSiteAddress().contains("://"));
    }

    // Red under the mouse, blue again when it leaves, also when it moves
    // straight from one link onto the other.
    void linkColours() {
        TAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QLabel* forum = label(&about, "Label3");
        QLabel* second = label(&about, "Label4");
        moveOnto(forum);
        QCOMPARE(textColour(forum), QColor(Qt::red));
        QCOMPARE(textColour(second), QColor(Qt::blue));
        moveOnto(second);
        QCOMPARE(textColour(forum), QColor(Qt::blue));
        QCOMPARE(textColour(second), QColor(Qt::red));
        moveOnto(label(&about, "Label5"));
        QCOMPARE(textColour(forum), QColor(Qt::blue));
        QCOMPARE(textColour(second), QColor(Qt::blue));
    }

    // Each label opens its own caption.
    void linksOpenTheirAddresses() {
        TAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(label(&about, "Label3"), Qt::LeftButton);
        QTest::mouseClick(label(&about, "Label4"), Qt::LeftButton);
        QCOMPARE(weblink::recordedAddresses(),
                 (QStringList{weblink::forumSiteAddress(), weblink::secondSiteAddress()}));
    }

    // Where no browser can open an address, nothing is said.
    void nothingSaidWhenNothingOpens() {
        weblink::setRecordingForTests(false);
        TAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(label(&about, "Label3"), Qt::LeftButton);
        weblink::setRecordingForTests(true);
        QVERIFY(platform::shownMessages().isEmpty());
        QVERIFY(about.isVisible());
    }

    // "Hakkında ..." makes a new box each time: links blue whatever they
    // were when it closed; Esc does not close it.
    void freshBoxAtEveryShowing() {
        testsupport::BookScene s({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        TForm1& form = s.window();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QAction* hakkinda = form.findChild<QAction*>("Hakkinda1");
        QVERIFY(hakkinda->isEnabled());

        bool escLeftOpen = false;
        AboutUser user1([&](TAbout* about) {
            moveOnto(label(about, "Label3"));
            QTest::keyClick(about, Qt::Key_Escape);
            escLeftOpen = about->isVisible();
        });
        hakkinda->trigger();
        QCOMPARE(user1.seen, 1);
        QVERIFY(user1.exposed);
        QVERIFY(escLeftOpen);
        // The box closed with a link red under the mouse; the mouse moves on.
        moveOnto(form.TreeView1->viewport());

        bool blue = false;
        AboutUser user2([&](TAbout* about) {
            blue = textColour(label(about, "Label3")) == QColor(Qt::blue) &&
                   textColour(label(about, "Label4")) == QColor(Qt::blue);
        });
        hakkinda->trigger();
        QCOMPARE(user2.seen, 1);
        QVERIFY(user2.exposed);
        QVERIFY(blue);
        QVERIFY(!shownAbout());
    }

    // The forum label on the main tool bar: the address without its scheme
    // on its second line, yellow on blue under the mouse, and a click opens
    // the full address.
    void forumLabelOnTheToolBar() {
        testsupport::BookScene s({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        TForm1& form = s.window();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* link = form.findChild<LinkLabel*>("Label34");
        const QString address = weblink::forumSiteAddress();
        QCOMPARE(link->text(), "\n" + address.mid(address.indexOf("//") + 2));
        QVERIFY(link->fontMetrics().horizontalAdvance(link->text().mid(1)) <= link->width());
        QCOMPARE(textColour(link), QColor(0xC0, 0xC0, 0xC0));
        const QColor face = backColour(link);
        QVERIFY(link->autoFillBackground());

        moveOnto(link);
        QCOMPARE(textColour(link), QColor(Qt::yellow));
        QCOMPARE(backColour(link), QColor(Qt::blue));
        moveOnto(form.TreeView1->viewport());
        QCOMPARE(textColour(link), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(backColour(link), face);

        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(weblink::recordedAddresses(), QStringList{address});
    }

    void withoutScheme() {
        QCOMPARE(weblink::withoutScheme("https://forum.example.org/a"),
                 QStringLiteral("forum.example.org/a"));
        QCOMPARE(weblink::withoutScheme("forum.example.org"), QStringLiteral("forum.example.org"));
    }
};

SK_TEST_MAIN(TestAbout)
#include "test_about.moc"
