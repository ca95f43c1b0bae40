// The settings dialog through its real pages: the option pages filled from
// the main window and applied by their own "Tamam", the password page's tick
// against the stored "Active" flag at each way of leaving it, and the
// change-password dialog's checks.

#include "app/kitap.h"
#include "app/splash.h"
#include "app/startup.h"
#include "bound/dbrichedit.h"
#include "guifixture.h"
#include "platform/profile.h"
#include "settings/ayar.h"
#include "settings/getpassu.h"
#include "settings/passwdu.h"
#include "settings/passwordstore.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <optional>

using testsupport::bookPassword;
using testsupport::Workspace;

namespace {

const QString kSection = QStringLiteral("Sarmalkent 2.3");

// Plays the user's part in modal dialogs: each step runs against the modal
// window on top once one is showing, one step per tick. A step runs in an
// event of its own, so that a dialog it opens can be driven by the next.
class Script : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    explicit Script(QList<Step> steps) : m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, &Script::tick);
        m_timer.start(10);
    }
    bool done() const { return m_steps.isEmpty() && !m_busy; }

private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (QTest::currentTestFailed() || ++m_ticks > 1000) {
            // End every modal loop so that the test can report.
            if (modal)
                modal->close();
            return;
        }
        if (!modal || m_steps.isEmpty() || m_busy)
            return;
        m_busy = true;
        Step step = m_steps.takeFirst();
        QTimer::singleShot(0, this, [this, step, modal] {
            m_busy = false;
            step(modal);
        });
    }
    QList<Step> m_steps;
    QTimer m_timer;
    bool m_busy = false;
    int m_ticks = 0;
};

template <typename T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// A check box is clicked on its indicator, where a person clicks.
void clickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
}

Script::Step clickButton(const QByteArray& name) {
    return [name](QWidget* w) {
        QTest::mouseClick(child<QPushButton>(w, name.constData()), Qt::LeftButton);
    };
}
Script::Step tick(const char* name) {
    return [name](QWidget* w) { clickBox(child<QCheckBox>(w, name)); };
}
Script::Step page(int index) {
    return [index](QWidget* w) {
        auto* bar = w->findChild<QTabBar*>();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    };
}
Script::Step closeBox() {
    return [](QWidget* w) { w->close(); };
}
// Types into a field key by key (Turkish letters have no ASCII key code).
void typeInto(QLineEdit* field, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
Script::Step type(const char* name, const QString& text) {
    return [name, text](QWidget* w) {
        auto* field = child<QLineEdit>(w, name);
        field->clear();
        typeInto(field, text);
    };
}
Script::Step expect(std::function<void(QWidget*)> check) {
    return check;
}

// The book, the main window and the two settings dialogs as the start-up
// makes them, with the password store prepared first.
struct Scene : testsupport::BookScene {
    std::unique_ptr<TAyarFrm> ayar;
    std::unique_ptr<TPassWdFrm> passwd;

    explicit Scene(bool active = false, const QString& storedPassword = QString())
        : BookScene(Later{}) {
        makeBook({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        WriteProtectionActive(active);
        if (!storedPassword.isEmpty())
            WritePassword(storedPassword);
        openWindow(Show::Hidden);
        ayar = std::make_unique<TAyarFrm>(form.get());
        AyarFrm = ayar.get();
        passwd = std::make_unique<TPassWdFrm>();
        PassWdFrm = passwd.get();
        showWindow();
    }
    // Opens the dialog with the "Ayar" button and lets the script play.
    void openSettings(QList<Script::Step> steps) {
        Script script(std::move(steps));
        QTest::mouseClick(form->findChild<QToolButton*>("BtnAyar"), Qt::LeftButton);
        QVERIFY(script.done());
        QVERIFY(!ayar->isVisible());
    }
    QString activeFlag() const {
        return platform::getPrivateProfileString(kSection, "Active", "<none>", ws.winIniPath());
    }
    QByteArray winIni() const { return testsupport::fileBytes(ws.winIniPath()); }
    QCheckBox* sifreChk() const { return child<QCheckBox>(ayar.get(), "SifreChk"); }
    QTabWidget* pages() const { return child<QTabWidget>(ayar.get(), "PageControl1"); }
};

QStringList shownTexts() {
    QStringList texts;
    for (const platform::ShownMessage& m : platform::shownMessages())
        texts << m.text;
    return texts;
}

// Plays the user's part at the main window once the program runs: opens
// the settings dialog when asked to (a script drives it), then closes the
// window, which ends the program.
class MainWindowUser : public QObject {
public:
    explicit MainWindowUser(bool openSettings) : m_openSettings(openSettings) {
        connect(&m_timer, &QTimer::timeout, this, &MainWindowUser::step);
        m_timer.start(20);
    }
    bool closed = false;

private:
    void step() {
        if (QApplication::activeModalWidget() || closed)
            return;
        // The splash goes just before the main loop starts; a window closed
        // before that would not end the loop.
        TForm1* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TSplashFrm*>(w))
                return;
            if (auto* f = qobject_cast<TForm1*>(w); f && f->isVisible())
                form = f;
        }
        if (!form)
            return;
        if (m_openSettings) {
            m_openSettings = false;
            QTest::mouseClick(form->findChild<QToolButton*>("BtnAyar"), Qt::LeftButton);
        }
        closed = true;
        form->close();
    }
    bool m_openSettings;
    QTimer m_timer;
};

} // namespace

class TestAyar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    void layout() {
        Scene s;
        TAyarFrm* d = s.ayar.get();
        QCOMPARE(d->windowTitle(), QStringLiteral("  Genel Ayarlar"));
        QCOMPARE(d->size(), QSize(344, 209));
        QTabWidget* pages = s.pages();
        QCOMPARE(pages->count(), 5);
        QCOMPARE(pages->tabText(0), QStringLiteral("Şifre Aktivasyon"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Seçenekler"));
        QCOMPARE(pages->tabText(2), QStringLiteral("Butonlar"));
        QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));
        QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("TabSheet2"));
        QCOMPARE(pages->widget(2)->objectName(), QStringLiteral("TabSheet5"));
        QCOMPARE(pages->tabText(3), QStringLiteral("Yazım"));
        QCOMPARE(pages->tabText(4), QStringLiteral("Geçmiş"));
        QCOMPARE(pages->widget(4)->objectName(), QStringLiteral("TabSheet7"));
        QCOMPARE(pages->widget(3)->objectName(), QStringLiteral("TabSheet6"));
        QCOMPARE(pages->currentIndex(), 0);

        const struct {
            const char* name;
            const char* caption;
            QRect geometry;
        } controls[] = {
            {"SifreChk", "Şifre Korumasını Aktifleştir", {40, 89, 153, 17}},
            {"ChangePasswdBtn", "Şifre Değiştir", {200, 88, 75, 25}},
            {"CancelBtn", "İptal", {176, 151, 75, 25}},
            {"OKBtn", "Tamam", {256, 151, 75, 25}},
            {"ChkArac", "Araç çubuğunu solda göster", {40, 20, 217, 17}},
            {"ChkBicim", "Biçimlendirme araç çubuğunu üstte göster", {40, 44, 265, 17}},
            {"ChkAlfa", "Kayıtlar alfabetik sırada görünsün", {40, 90, 241, 17}},
            {"ChkRead", "Kitap içeriğinde değişiklik yapılması engellensin", {40, 114, 273, 17}},
            {"Button1", "İptal", {176, 151, 75, 25}},
            {"BtnSecenek", "Tamam", {256, 151, 75, 25}},
            {"Button2", "İptal", {176, 151, 75, 25}},
            {"BtnButon", "Tamam", {256, 151, 75, 25}},
            {"ChkKalin", "Kalın", {16, 40, 97, 17}},
            {"ChkItalic", "İtalik", {16, 56, 97, 17}},
            {"ChkCizgili", "Alt Çizgili", {16, 72, 97, 17}},
            {"ChkKes", "Kes", {16, 88, 97, 17}},
            {"ChkKopyala", "Kopyala", {16, 104, 97, 17}},
            {"ChkPaste", "Yapıştır", {16, 120, 97, 17}},
            {"ChkSol", "Sola Hizala", {120, 40, 97, 17}},
            {"ChkOrta", "Ortala", {120, 56, 97, 17}},
            {"ChkSag", "Sağa Hizala", {120, 72, 97, 17}},
            {"ChkYasla", "Yasla", {120, 88, 97, 17}},
            {"ChkMadde", "Madde İmi", {120, 104, 97, 17}},
            {"ChkRenk", "Yazı Rengi", {120, 120, 97, 17}},
            {"ChkUst", "Üst Karakter", {224, 40, 97, 17}},
            {"ChkAlt", "Alt Karakter", {224, 56, 97, 17}},
            {"ChkGeri", "Geri Al", {224, 72, 97, 17}},
            {"ChkIleri", "İleri Al", {224, 88, 97, 17}},
            {"ChkBoyut", "Yazı Boyutu", {224, 104, 97, 17}},
            {"ChkStil", "Yazı Stili", {224, 120, 97, 17}},
        };
        for (const auto& c : controls) {
            auto* button = child<QAbstractButton>(d, c.name);
            QVERIFY2(button, c.name);
            QCOMPARE(button->text(), QString::fromUtf8(c.caption));
            QCOMPARE(button->geometry(), c.geometry);
            // Reached by the mouse, Enter and Esc; no stop for Tab.
            QVERIFY2(!(button->focusPolicy() & Qt::TabFocus), c.name);
        }
        QVERIFY(!child<QCheckBox>(d, "ChkAlfa")->isEnabled());
        QVERIFY(child<QPushButton>(d, "OKBtn")->isDefault());
        QCOMPARE(
            child<QLabel>(d, "Label1")->text(),
            QStringLiteral(
                "Programa şifre koyarak başkalarının bilgilere ulaşmasını önleyebilirsiniz. "));
        // The page buttons' hints show in the status bar, not as tooltips.
        QCOMPARE(child<QPushButton>(d, "OKBtn")->toolTip(), QString());
        QCOMPARE(child<QPushButton>(d, "OKBtn")->statusTip(),
                 QStringLiteral("Sifre ile ilgili ayarları uygula"));
    }

    // The first showing is on the password page; a later one on the page
    // the dialog was left on.
    void selectedPageIsKept() {
        Scene s;
        int first = -1;
        s.openSettings(
            {expect([&](QWidget*) { first = s.pages()->currentIndex(); }), page(2), closeBox()});
        QCOMPARE(first, 0);
        int second = -1;
        s.openSettings({expect([&](QWidget*) { second = s.pages()->currentIndex(); }), closeBox()});
        QCOMPARE(second, 2);
    }

    // "Seçenekler" opens with the window's state and applies it with its
    // "Tamam" only.
    void optionsPage_data() {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("applied");
        QTest::newRow("Tamam") << "BtnSecenek" << true;
        QTest::newRow("İptal") << "Button1" << false;
        QTest::newRow("close box") << "" << false;
        QTest::newRow("Tamam of Butonlar") << "BtnButon" << false;
    }
    void optionsPage() {
        QFETCH(QString, leave);
        QFETCH(bool, applied);
        Scene s;
        bool openedClear = false;
        QList<Script::Step> steps = {
            page(1),
            expect([&](QWidget* w) {
                openedClear = !child<QCheckBox>(w, "ChkArac")->isChecked() &&
                              !child<QCheckBox>(w, "ChkBicim")->isChecked() &&
                              !child<QCheckBox>(w, "ChkRead")->isChecked();
            }),
            tick("ChkArac"),
            tick("ChkBicim"),
            tick("ChkRead"),
            tick("ChkAlfa"), // disabled: stays clear
        };
        const QByteArray name = leave.toLatin1();
        if (leave == "BtnButon")
            steps << page(2);
        steps << (leave.isEmpty() ? closeBox() : clickButton(name));
        s.openSettings(steps);
        QVERIFY(openedClear);
        QVERIFY(!child<QCheckBox>(s.ayar.get(), "ChkAlfa")->isChecked());
        QCOMPARE(s.form->isToolBar1Left(), applied);
        QCOMPARE(s.form->isToolBar2Top(), applied);
        QCOMPARE(s.form->Yazi->isReadOnly(), applied);
        QCOMPARE(s.form->Edit1->isReadOnly(), applied);
        // The next showing reads the window again.
        bool refilled = false;
        s.openSettings({expect([&](QWidget* w) {
                            refilled = child<QCheckBox>(w, "ChkBicim")->isChecked() == applied;
                        }),
                        closeBox()});
        QVERIFY(refilled);
    }

    // A ticked box hides its control; ticks dropped by another page's
    // "Tamam" are read back from the window at the next showing.
    void buttonsPage() {
        Scene s;
        s.openSettings({page(2), tick("ChkBoyut"), tick("ChkKalin"), tick("ChkStil"),
                        clickButton("BtnButon")});
        QVERIFY(!s.form->isFormatControlShown("Edit1"));
        QTRY_VERIFY(!s.form->Edit1->isVisibleTo(s.form->ToolBar2));
        QVERIFY(!s.form->isFormatControlShown("BtnKalin"));
        QVERIFY(!s.form->isFormatControlShown("ComboBox1"));
        QVERIFY(s.form->isFormatControlShown("BtnItalic"));

        // Untick the size box, but leave through the options page.
        s.openSettings({page(2), tick("ChkBoyut"), page(1), clickButton("BtnSecenek")});
        QVERIFY(!s.form->isFormatControlShown("Edit1"));
        bool ticked = false;
        s.openSettings({expect([&](QWidget* w) {
                            ticked = child<QCheckBox>(w, "ChkBoyut")->isChecked() &&
                                     child<QCheckBox>(w, "ChkKalin")->isChecked() &&
                                     !child<QCheckBox>(w, "ChkItalic")->isChecked();
                        }),
                        page(2), clickButton("Button2")});
        QVERIFY(ticked);
    }

    void allButtonsHiddenLeavesTheBar() {
        Scene s;
        QList<Script::Step> steps{page(2)};
        for (const char* name :
             {"ChkKalin", "ChkItalic", "ChkCizgili", "ChkKes", "ChkKopyala", "ChkPaste", "ChkSol",
              "ChkOrta", "ChkSag", "ChkYasla", "ChkMadde", "ChkRenk", "ChkUst", "ChkAlt", "ChkGeri",
              "ChkIleri", "ChkBoyut", "ChkStil"})
            steps << tick(name);
        steps << clickButton("BtnButon");
        s.openSettings(steps);
        for (const QString& name : TForm1::formatControlNames())
            QVERIFY2(!s.form->isFormatControlShown(name), qPrintable(name));
        QVERIFY(s.form->ToolBar2->isVisibleTo(s.form.get()));
    }

    // Controls hidden by the settings file show ticked.
    void hiddenAtStartShowTicked() {
        Workspace ws(bookPassword);
        ws.makeBook({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        QFile ini(ws.iniPath());
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[Gorunum]\nB18=0\nB1=0\n");
        ini.close();
        TForm1 form;
        TAyarFrm ayar(&form);
        AyarFrm = &ayar;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        bool ticked = false;
        Script script({expect([&](QWidget* w) {
                           ticked = child<QCheckBox>(w, "ChkBoyut")->isChecked() &&
                                    child<QCheckBox>(w, "ChkKalin")->isChecked() &&
                                    !child<QCheckBox>(w, "ChkStil")->isChecked();
                       }),
                       closeBox()});
        form.findChild<QAction*>("GenelAyarlar1")->trigger();
        QVERIFY(script.done());
        QVERIFY(ticked);
        AyarFrm = nullptr;
    }

    // Loading from the store asks nothing and enables the box only with a
    // stored password.
    void creationLoadsTheStore_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("password");
        QTest::newRow("off, none") << false << QString();
        QTest::newRow("on, none") << true << QString();
        QTest::newRow("off, stored") << false << QStringLiteral("Gizli");
        QTest::newRow("on, stored") << true << QStringLiteral("Gizli");
    }
    void creationLoadsTheStore() {
        QFETCH(bool, active);
        QFETCH(QString, password);
        Scene s(active, password);
        QCOMPARE(s.sifreChk()->isChecked(), active);
        QCOMPARE(s.sifreChk()->isEnabled(), !password.isEmpty());
        QVERIFY(platform::shownMessages().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The tick against the stored flag: a click confirmed with the password
    // keeps the new tick; "Tamam" writes it, "İptal" reloads it, the close
    // box leaves it for the next showing, the program's end writes it.
    void tickAndStoredFlag_data() {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("flagAfter");    // stored flag after leaving
        QTest::addColumn<bool>("tickAfter");       // tick after leaving
        QTest::addColumn<QString>("flagAtTheEnd"); // after the program ends
        QTest::newRow("Tamam") << "OKBtn"
                               << "1" << true << "1";
        QTest::newRow("Enter") << "Enter"
                               << "1" << true << "1";
        QTest::newRow("İptal") << "CancelBtn"
                               << "0" << false << "0";
        QTest::newRow("Esc") << "Esc"
                             << "0" << false << "0";
        QTest::newRow("close box") << "close"
                                   << "0" << true << "1";
        QTest::newRow("Tamam of Seçenekler") << "BtnSecenek"
                                             << "0" << true << "1";
    }
    void tickAndStoredFlag() {
        QFETCH(QString, leave);
        QFETCH(QString, flagAfter);
        QFETCH(bool, tickAfter);
        QFETCH(QString, flagAtTheEnd);
        Scene s(false, QStringLiteral("Gizli"));
        const QByteArray before = s.winIni();
        QList<Script::Step> steps = {
            tick("SifreChk"),
            // The enter-password prompt, whatever the stored flag says.
            expect([](QWidget* w) {
                QVERIFY(qobject_cast<TGetPassWdFrm*>(w));
                auto* field = child<QLineEdit>(w, "Edit1");
                typeInto(field, "Gizli");
                QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
            }),
            expect([&](QWidget* w) {
                QVERIFY(qobject_cast<TAyarFrm*>(w));
                QVERIFY(s.sifreChk()->isChecked());
                // Not written yet.
                QCOMPARE(s.winIni(), before);
            }),
        };
        if (leave == "close")
            steps << closeBox();
        else if (leave == "Enter")
            steps << [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); };
        else if (leave == "Esc")
            steps << [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
        else if (leave == "BtnSecenek")
            steps << page(1) << clickButton("BtnSecenek");
        else
            steps << clickButton(leave.toLatin1());
        s.openSettings(steps);
        QVERIFY(platform::shownMessages().isEmpty());
        QCOMPARE(s.activeFlag(), flagAfter);
        QCOMPARE(s.sifreChk()->isChecked(), tickAfter);
        QVERIFY(s.sifreChk()->isEnabled());
        // The next showing keeps the tick (the page is not refilled).
        bool tickShown = !tickAfter;
        s.openSettings(
            {expect([&](QWidget*) { tickShown = s.sifreChk()->isChecked(); }), closeBox()});
        QCOMPARE(tickShown, tickAfter);
        s.ayar.reset(); // the program ends
        QCOMPARE(s.activeFlag(), flagAtTheEnd);
    }

    // A click whose prompt is cancelled (or answered wrongly, then
    // cancelled) puts the tick back and writes nothing.
    void cancelledPromptPutsTheTickBack() {
        Scene s(true, QStringLiteral("Gizli"));
        const QByteArray before = s.winIni();
        s.openSettings({tick("SifreChk"),
                        [](QWidget* w) {
                            QVERIFY(qobject_cast<TGetPassWdFrm*>(w));
                            typeInto(child<QLineEdit>(w, "Edit1"), "gizli");
                            QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
                        },
                        clickButton("BitBtn2"),
                        [&](QWidget* w) {
                            QVERIFY(qobject_cast<TAyarFrm*>(w));
                            QVERIFY(s.sifreChk()->isChecked());
                        },
                        closeBox()});
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Geçersiz şifre.")});
        QVERIFY(s.sifreChk()->isChecked());
        QCOMPARE(s.winIni(), before);
    }

    // The first password: stored at once, the box enabled and ticked; the
    // flag follows the tick only at "Tamam" or the end. "İptal" then clears
    // the tick back to the stored flag but keeps the password.
    void firstPassword_data() {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("tick");
        QTest::newRow("Tamam") << "OKBtn"
                               << "1" << true;
        QTest::newRow("İptal") << "CancelBtn"
                               << "0" << false;
    }
    void firstPassword() {
        QFETCH(QString, leave);
        QFETCH(QString, flag);
        QFETCH(bool, tick);
        Scene s;
        QVERIFY(!s.sifreChk()->isEnabled());
        platform::setNextAnswer(platform::mbYes);
        s.openSettings({clickButton("ChangePasswdBtn"),
                        [](QWidget* w) {
                            QVERIFY(qobject_cast<TPassWdFrm*>(w));
                            // No password yet: the old field is off, the new one has the focus.
                            QVERIFY(!child<QLineEdit>(w, "OldPassWdText")->isEnabled());
                            QCOMPARE(QApplication::focusWidget(),
                                     child<QLineEdit>(w, "NewPassWdText"));
                            typeInto(child<QLineEdit>(w, "NewPassWdText"), "Yeni şifre");
                            QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
                        },
                        [&](QWidget* w) {
                            QVERIFY(qobject_cast<TAyarFrm*>(w));
                            QVERIFY(MatchPassword("Yeni şifre", ReadPassword()));
                            QVERIFY(s.sifreChk()->isEnabled());
                            QVERIFY(s.sifreChk()->isChecked());
                            QCOMPARE(s.activeFlag(), QStringLiteral("0"));
                        },
                        clickButton(leave.toLatin1())});
        QCOMPARE(shownTexts(),
                 QStringList{QStringLiteral("Şu anki şifreyi değiştirmek istiyor musunuz?")});
        QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Confirmation);
        QCOMPARE(platform::shownMessages().first().buttons, platform::mbYes | platform::mbNo);
        QCOMPARE(s.activeFlag(), flag);
        QCOMPARE(s.sifreChk()->isChecked(), tick);
        QVERIFY(s.sifreChk()->isEnabled());
        QVERIFY(MatchPassword("Yeni şifre", ReadPassword()));
        // Never in the clear.
        QVERIFY(!s.winIni().contains("Yeni"));
    }

    // The change dialog's checks, and the ways it changes nothing.
    void changeDialog_data() {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("error"); // shown by "Tamam", empty when none
        QTest::addColumn<QString>("focus"); // the field with the focus after the error
        QTest::addColumn<int>("answer");    // to the question, 0: dialog cancelled
        QTest::addColumn<bool>("changed");
        QTest::newRow("wrong old") << "gizli"
                                   << "Yeni"
                                   << "Geçersiz şifre."
                                   << "OldPassWdText" << 0 << false;
        QTest::newRow("empty new") << "Gizli"
                                   << ""
                                   << "Şifre olarak boşluk giremezsiniz"
                                   << "NewPassWdText" << 0 << false;
        QTest::newRow("Hayır") << "Gizli"
                               << "Yeni"
                               << ""
                               << "" << int(platform::mbNo) << false;
        QTest::newRow("Evet") << "Gizli"
                              << "Yeni"
                              << ""
                              << "" << int(platform::mbYes) << true;
    }
    void changeDialog() {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        QFETCH(int, answer);
        QFETCH(bool, changed);
        Scene s(false, QStringLiteral("Gizli"));
        const QString record = ReadPassword();
        if (answer)
            platform::setNextAnswer(answer);
        QList<Script::Step> steps = {
            clickButton("ChangePasswdBtn"),
            [&](QWidget* w) {
                QVERIFY(child<QLineEdit>(w, "OldPassWdText")->isEnabled());
                QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "OldPassWdText"));
                typeInto(child<QLineEdit>(w, "OldPassWdText"), oldText);
                typeInto(child<QLineEdit>(w, "NewPassWdText"), newText);
                QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
            },
        };
        if (!error.isEmpty()) {
            steps << [&](QWidget* w) {
                QVERIFY(qobject_cast<TPassWdFrm*>(w));
                QCOMPARE(shownTexts(), QStringList{error});
                QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Error);
                QCOMPARE(QApplication::focusWidget()->objectName(), focus);
            };
            steps << clickButton("BitBtn2");
        }
        steps << closeBox();
        s.openSettings(steps);
        QCOMPARE(ReadPassword() != record, changed);
        QCOMPARE(MatchPassword(newText, ReadPassword()), changed);
        // A confirmed change ticks the box; the stored flag waits.
        QCOMPARE(s.sifreChk()->isChecked(), changed);
        QCOMPARE(s.activeFlag(), QStringLiteral("0"));
    }

    void changeDialogLayout() {
        TPassWdFrm d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Şifre Değiştir"));
        QCOMPARE(d.size(), QSize(193, 126));
        QCOMPARE(d.pos(), QPoint(212, 140));
        auto* old = child<QLineEdit>(&d, "OldPassWdText");
        auto* neu = child<QLineEdit>(&d, "NewPassWdText");
        QCOMPARE(old->geometry(), QRect(72, 16, 105, 21));
        QCOMPARE(neu->geometry(), QRect(72, 48, 105, 21));
        QCOMPARE(old->echoMode(), QLineEdit::Password);
        QCOMPARE(neu->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QPushButton>(&d, "BitBtn1")->geometry(), QRect(32, 96, 72, 25));
        QCOMPARE(child<QPushButton>(&d, "BitBtn2")->geometry(), QRect(112, 96, 72, 25));
        QVERIFY(child<QPushButton>(&d, "BitBtn1")->isDefault());

        // A sixteenth character cannot be typed; Esc cancels; the fields are
        // emptied at the next showing.
        bool limited = false;
        QStringList tabOrder;
        Script script({[&](QWidget* w) {
                           // Tab order: Tamam, İptal, old field, new field.
                           child<QWidget>(w, "BitBtn1")->setFocus();
                           for (int i = 0; i < 4; ++i) {
                               tabOrder << QApplication::focusWidget()->objectName();
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                           }
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                       },
                       [&](QWidget* w) {
                           auto* field = child<QLineEdit>(w, "NewPassWdText");
                           typeInto(field, "0123456789abcdefg");
                           limited = field->text() == "0123456789abcde";
                           QTest::keyClick(field, Qt::Key_Escape);
                       },
                       [&](QWidget* w) {
                           limited =
                               limited && child<QLineEdit>(w, "NewPassWdText")->text().isEmpty();
                           typeInto(child<QLineEdit>(w, "NewPassWdText"), "x");
                           QTest::keyClick(child<QLineEdit>(w, "NewPassWdText"), Qt::Key_Return);
                       }});
        QVERIFY(!d.AskNewPassword(QStringLiteral("eski")));
        QVERIFY(!d.AskNewPassword(QString()));
        QVERIFY(d.AskNewPassword(QString()));
        QCOMPARE(tabOrder, (QStringList{"BitBtn1", "BitBtn2", "OldPassWdText", "NewPassWdText"}));
        QVERIFY(script.done());
        QVERIFY(limited);
        QCOMPARE(d.GetNewPassword(), QStringLiteral("x"));
    }

    // The fields show a star for each character. A stored record that cannot
    // be checked is explained (which entry to remove) instead of refusing
    // every old password as wrong.
    void changeDialogStarsAndBrokenRecord() {
        Workspace ws;
        TPassWdFrm d;
        platform::setNextAnswer(platform::mbOK);
        Script script({[](QWidget* w) {
                           auto* old = child<QLineEdit>(w, "OldPassWdText");
                           auto* neu = child<QLineEdit>(w, "NewPassWdText");
                           typeInto(old, "eski");
                           typeInto(neu, "Yeni şifre");
                           QCOMPARE(old->displayText(), QStringLiteral("****"));
                           QCOMPARE(neu->displayText(), QString(10, QLatin1Char('*')));
                           QStyleOptionFrame option;
                           option.initFrom(neu);
                           QCOMPARE(neu->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                            &option, neu),
                                    int('*'));
                           QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
                       },
                       [&](QWidget* w) {
                           QCOMPARE(platform::shownMessages().size(), 1);
                           const QString text = platform::shownMessages().first().text;
                           QVERIFY2(text.contains(QDir::toNativeSeparators(ws.winIniPath())),
                                    qPrintable(text));
                           QVERIFY(text.contains(QStringLiteral("[Sarmalkent 2.3]")));
                           QVERIFY(text.contains(QStringLiteral("\"SSifre\"")));
                           QCOMPARE(QApplication::focusWidget(),
                                    child<QLineEdit>(w, "OldPassWdText"));
                           QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
                       }});
        QVERIFY(!d.AskNewPassword(QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$kırık")));
        QVERIFY(script.done());
    }

    // A failed password write goes to the error report; the box and the
    // stored password stay as they were.
    void failedPasswordWrite() {
        Scene s;
        const QByteArray before = s.winIni();
        platform::setNextAnswer(platform::mbYes);
        std::optional<testsupport::FileSizeLimit> limit;
        s.openSettings({clickButton("ChangePasswdBtn"),
                        [&](QWidget* w) {
                            typeInto(child<QLineEdit>(w, "NewPassWdText"), "Yeni");
                            limit.emplace(before.size() + 4);
                            QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
                        },
                        [&](QWidget*) { limit.reset(); }, closeBox()});
        QCOMPARE(shownTexts().last(), QStringLiteral("Şifre yazılamadı."));
        QVERIFY(!s.sifreChk()->isEnabled());
        QVERIFY(!s.sifreChk()->isChecked());
        QCOMPARE(ReadPassword(), QString());
        QCOMPARE(s.winIni(), before);
    }

    // A password set in the dialog is asked for at the next start, whether
    // the page was left with "Tamam" or the program ended with it open.
    void protectionAskedAtTheNextStart_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Tamam") << "OKBtn";
        QTest::newRow("close box") << "close";
    }
    void protectionAskedAtTheNextStart() {
        QFETCH(QString, leave);
        Workspace ws(bookPassword);
        ws.makeBook({{"Giriş", "Başlarken", testsupport::rtfPage("bir")}});
        auto* app = platform::Application::instance();
        {
            platform::setNextAnswer(platform::mbYes);
            Script script({clickButton("ChangePasswdBtn"), type("NewPassWdText", "Kilit"),
                           clickButton("BitBtn1"),
                           leave == "close" ? closeBox() : clickButton(leave.toLatin1())});
            MainWindowUser user(true);
            QCOMPARE(runStartup(*app), 0);
            QVERIFY(script.done());
            QVERIFY(user.closed);
        }
        QCOMPARE(platform::getPrivateProfileString(kSection, "Active", "", ws.winIniPath()),
                 QStringLiteral("1"));
        QVERIFY(!AyarFrm);
        QVERIFY(!PassWdFrm);
        {
            bool gate = false;
            Script script({[&](QWidget* w) {
                gate = qobject_cast<TGetPassWdFrm*>(w) != nullptr;
                typeInto(child<QLineEdit>(w, "Edit1"), "Kilit");
                QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
            }});
            MainWindowUser user(false);
            QCOMPARE(runStartup(*app), 0);
            QVERIFY(script.done());
            QVERIFY(gate);
            QVERIFY(user.closed);
        }
        // Setting the password asked its one question; the right password
        // at the gate showed nothing.
        QCOMPARE(shownTexts(),
                 QStringList{QStringLiteral("Şu anki şifreyi değiştirmek istiyor musunuz?")});
    }

    // The protection flag cannot be written (at "Tamam", or when the dialog
    // goes at the program's end): the user is told, in Turkish, whether
    // protection is on or off now, and the stored flag is the one before.
    void failedProtectionWriteIsTold_data() {
        QTest::addColumn<bool>("activeBefore");
        QTest::addColumn<QString>("leave"); // "OKBtn", or "end" for the program's end
        QTest::addColumn<QString>("state"); // what the message must say
        const QString off = QStringLiteral("Şifre koruması şu an KAPALI");
        const QString on = QStringLiteral("Şifre koruması şu an AÇIK");
        QTest::newRow("switching on, Tamam") << false << "OKBtn" << off;
        QTest::newRow("switching off, Tamam") << true << "OKBtn" << on;
        QTest::newRow("switching on, program end") << false << "end" << off;
        QTest::newRow("switching off, program end") << true << "end" << on;
    }
    void failedProtectionWriteIsTold() {
        QFETCH(bool, activeBefore);
        QFETCH(QString, leave);
        QFETCH(QString, state);
        Scene s(activeBefore, QStringLiteral("Gizli"));
        const QByteArray before = s.winIni();
        std::optional<testsupport::FileSizeLimit> limit;
        QList<Script::Step> steps = {
            tick("SifreChk"), type("Edit1", QStringLiteral("Gizli")), clickButton("BitBtn1"),
            expect([&](QWidget*) { QCOMPARE(s.sifreChk()->isChecked(), !activeBefore); })};
        if (leave == "OKBtn") {
            steps << [&](QWidget* w) {
                limit.emplace(1);
                QTest::mouseClick(child<QPushButton>(w, "OKBtn"), Qt::LeftButton);
            };
            // The dialog stays open, the tick as the user left it.
            steps << expect([&](QWidget* w) {
                QCOMPARE(w, static_cast<QWidget*>(s.ayar.get()));
                QCOMPARE(s.sifreChk()->isChecked(), !activeBefore);
                limit.reset();
            }) << clickButton("CancelBtn");
        } else {
            steps << closeBox();
        }
        s.openSettings(steps);
        if (leave == "end") {
            limit.emplace(1);
            s.ayar.reset();
            limit.reset();
        }
        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].type, platform::MsgDlgType::Error);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Şifre koruması ayarı kaydedilemedi")),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(state), qPrintable(shown[0].text));
        QCOMPARE(s.winIni(), before);
        QCOMPARE(ReadProtectionActive(), activeBefore);
    }

    // The page's hints reach the main window's status bar.
    void hintsInTheStatusBar() {
        Scene s;
        QString panel;
        s.openSettings({[&](QWidget* w) {
                            auto* ok = child<QPushButton>(w, "OKBtn");
                            QTest::mouseMove(ok);
                            platform::Application::instance()->doIdle();
                            panel = s.form->panelText(2);
                        },
                        closeBox()});
        QCOMPARE(panel, QStringLiteral("  Sifre ile ilgili ayarları uygula"));
    }
};

SK_TEST_MAIN(TestAyar)
#include "test_ayar.moc"
