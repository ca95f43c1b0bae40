/*
 * Builds a tabbed settings dialog and moves values between its widgets and three places: the main
 * window through m_form, the password store, and the settings file. The constructor makes the
 * pages first and then loads the password tick; FillFromMainWindow must run before each showing so
 * that the option, button and spelling pages match the window. A page's confirm handler pushes
 * just that page's values and closes the dialog. The password tick is shared by several handlers
 * and the destructor, which writes whatever it then holds.
 */
#include "settings/ayar.h"

#include "platform/application.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"
#include "platform/programpaths.h"
#include "settings/getpassu.h"
#include "settings/passwdu.h"
#include "settings/passwordstore.h"
#include "settings/windowoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

// Null whenever no dialog exists: the destructor clears it again, and BtnAyarClick tests it before
// use.
TAyarFrm* AyarFrm = nullptr;

namespace {

// One box of the "Butonlar" page: its place (column, row from 0) and the
// formatting control it hides when ticked.
struct ButtonBox {
    const char* name;
    const char* caption;
    int column;
    int row;
    // Handed unchanged to isFormatControlShown and setFormatControlShown as the key, so it has to
    // match a name those calls know.
    const char* control;
};

// Column by column, as the page lists them.
const ButtonBox buttonBoxes[] = {
    {"ChkKalin", "Kalın", 0, 0, "BtnKalin"},         {"ChkItalic", "İtalik", 0, 1, "BtnItalic"},
    {"ChkCizgili", "Alt Çizgili", 0, 2, "BtnCizgi"}, {"ChkKes", "Kes", 0, 3, "BtnKes"},
    {"ChkKopyala", "Kopyala", 0, 4, "BtnKopya"},     {"ChkPaste", "Yapıştır", 0, 5, "BtnYapistir"},
    {"ChkSol", "Sola Hizala", 1, 0, "BtnSol"},       {"ChkOrta", "Ortala", 1, 1, "BtnOrta"},
    {"ChkSag", "Sağa Hizala", 1, 2, "BtnSag"},       {"ChkYasla", "Yasla", 1, 3, "BtnYasla"},
    {"ChkMadde", "Madde İmi", 1, 4, "BtnMadde"},     {"ChkRenk", "Yazı Rengi", 1, 5, "BtnRenk"},
    {"ChkUst", "Üst Karakter", 2, 0, "BtnUst"},      {"ChkAlt", "Alt Karakter", 2, 1, "BtnAlt"},
    {"ChkGeri", "Geri Al", 2, 2, "BtnGeri"},         {"ChkIleri", "İleri Al", 2, 3, "BtnIleri"},
    {"ChkBoyut", "Yazı Boyutu", 2, 4, "Edit1"},      {"ChkStil", "Yazı Stili", 2, 5, "ComboBox1"},
};

// A sunken frame drawn behind a group of controls of a page.
void addFrame(QWidget* page, const QRect& geometry, const char* name = nullptr) {
    // The page is the parent and so owns the frame; nothing has to be kept or deleted here.
    auto* frame = new QFrame(page);
    if (name)
        frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(geometry);
    // Puts the frame below its siblings whatever the order of creation. The "Butonlar" page adds
    // its second frame after a label, and without this a later frame would be stacked above
    // earlier controls.
    frame->lower();
}

// The dialog's check boxes and buttons are reached by the mouse (and the
// buttons by Enter and Esc), not by Tab.
QCheckBox* addCheckBox(QWidget* page, const char* name, const QString& caption,
                       const QRect& geometry) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

// Each page's buttons share one row, so only the left edge varies. With 176 and 256 the first
// button ends at 251, leaving a gap of 5 pixels before the second.
QPushButton* addButton(QWidget* page, const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 151, 75, 25);
    button->setFocusPolicy(Qt::ClickFocus);
    // Push buttons in a QDialog are auto-default unless told otherwise, and one that gets the
    // focus would take over Enter from the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The window is only borrowed: it is never deleted here, and it must stay alive as long as the
// option handlers can run. The pages have to be created before LoadProtectionState, which uses
// SifreChk without a null test.
TAyarFrm::TAyarFrm(WindowOptions* window, QWidget* parent) : QDialog(parent), m_form(window) {
    setObjectName(QStringLiteral("AyarFrm"));
    setWindowTitle(QStringLiteral("  Genel Ayarlar"));
    // The tab widget below is given the same 344 by 209, since no layout keeps the two in step. A
    // change of one size needs the other, and the fixed places on the pages, changed too.
    setFixedSize(344, 209);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The page's fixed places were laid out for this narrow face (the main
    // window maps it to the nearest fonts the system has).
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // Subtracting the dialog's own centre turns the screen's centre into a top left corner. With a
    // free area of 1920 by 1040 at the origin the centres are (959, 519) and (171, 104), so the
    // dialog goes to (788, 415). With no screen the place is left to Qt.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 344, 209);
    PageControl1->setFocusPolicy(Qt::NoFocus);
    PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The pages are created without a parent; addTab gives them to the tab widget, which then
    // deletes them with the dialog.
    PageControl1->addTab(createPasswordPage(), QStringLiteral("Şifre Aktivasyon"));
    PageControl1->addTab(createOptionsPage(), QStringLiteral("Seçenekler"));
    PageControl1->addTab(createButtonsPage(), QStringLiteral("Butonlar"));
    PageControl1->addTab(createSpellingPage(), QStringLiteral("Yazım"));
    PageControl1->addTab(createHistoryPage(), QStringLiteral("Geçmiş"));
    PageControl1->setCurrentIndex(0);

    // FormCreate: the password page from the store, without asking anything.
    LoadProtectionState();
}

TAyarFrm::~TAyarFrm() {
    // Only the published dialog clears the pointer, so destroying another instance would leave it
    // intact.
    if (AyarFrm == this)
        AyarFrm = nullptr;
    // FormDestroy: the tick becomes the stored flag at the program's end.
    // No error may leave a destructor; it goes to the error report.
    try {
        // The check box still exists at this point: child widgets are deleted by the QWidget base
        // destructor, after this body has ended.
        StoreProtectionState();
    } catch (const platform::Error& error) {
        // With no application object left there is nobody to report to, and the error is dropped.
        if (auto* app = platform::Application::instance())
            app->showException(error.text());
    }
}

// Also fills members that other methods need later: TabSheet1 and CancelBtn for the Esc handling,
// SifreChk for loading and storing the flag.
QWidget* TAyarFrm::createPasswordPage() {
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    addFrame(TabSheet1, QRect(8, 8, 321, 49));
    auto* label = new QLabel(
        QStringLiteral(
            "Programa şifre koyarak başkalarının bilgilere ulaşmasını önleyebilirsiniz. "),
        TabSheet1);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    label->setGeometry(24, 16, 259, 26);

    addFrame(TabSheet1, QRect(8, 64, 321, 81));
    SifreChk = addCheckBox(TabSheet1, "SifreChk", QStringLiteral("Şifre Korumasını Aktifleştir"),
                           QRect(40, 89, 153, 17));
    // Only a user's click runs the handler; the program sets the tick with
    // setChecked, which does not.
    connect(SifreChk, &QCheckBox::clicked, this, &TAyarFrm::SifreChkClick);

    ChangePasswdBtn = new QPushButton(QStringLiteral("Şifre Değiştir"), TabSheet1);
    ChangePasswdBtn->setObjectName(QStringLiteral("ChangePasswdBtn"));
    ChangePasswdBtn->setGeometry(200, 88, 75, 25);
    ChangePasswdBtn->setFocusPolicy(Qt::ClickFocus);
    ChangePasswdBtn->setAutoDefault(false);
    connect(ChangePasswdBtn, &QPushButton::clicked, this,
            platform::guarded(this, &TAyarFrm::ChangePasswdBtnClick));

    // Kept as a member, unlike the other pages' cancel buttons, because keyPressEvent clicks it.
    CancelBtn = addButton(TabSheet1, "CancelBtn", QStringLiteral("İptal"), 176);
    CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    platform::setHint(CancelBtn, QStringLiteral("Şifre Ayarı |Sifre ayarını iptal et"), false);
    connect(CancelBtn, &QPushButton::clicked, this, &TAyarFrm::CancelBtnClick);

    auto* okBtn = addButton(TabSheet1, "OKBtn", QStringLiteral("Tamam"), 256);
    okBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // Makes Enter on this page act as "Tamam".
    okBtn->setDefault(true);
    platform::setHint(okBtn, QStringLiteral("Şifre Ayarı |Sifre ile ilgili ayarları uygula"),
                      false);
    connect(okBtn, &QPushButton::clicked, this, platform::guarded(this, &TAyarFrm::OKBtnClick));
    return TabSheet1;
}

// The boxes have no handlers of their own. A tick has no effect until BtnSecenekClick reads it.
QWidget* TAyarFrm::createOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    addFrame(page, QRect(8, 8, 321, 65));
    addFrame(page, QRect(8, 80, 321, 65));
    ChkArac = addCheckBox(page, "ChkArac", QStringLiteral("Araç çubuğunu solda göster"),
                          QRect(40, 20, 217, 17));
    ChkBicim =
        addCheckBox(page, "ChkBicim", QStringLiteral("Biçimlendirme araç çubuğunu üstte göster"),
                    QRect(40, 44, 265, 17));
    ChkAlfa = addCheckBox(page, "ChkAlfa", QStringLiteral("Kayıtlar alfabetik sırada görünsün"),
                          QRect(40, 90, 241, 17));
    ChkAlfa->setEnabled(false);
    ChkRead = addCheckBox(page, "ChkRead",
                          QStringLiteral("Kitap içeriğinde değişiklik yapılması engellensin"),
                          QRect(40, 114, 273, 17));
    auto* cancel = addButton(page, "Button1", QStringLiteral("İptal"), 176);
    connect(cancel, &QPushButton::clicked, this, &TAyarFrm::Button1Click);
    auto* ok = addButton(page, "BtnSecenek", QStringLiteral("Tamam"), 256);
    connect(ok, &QPushButton::clicked, this, &TAyarFrm::BtnSecenekClick);
    return page;
}

// Built from the buttonBoxes table, so a new box needs only a new row there; filling and applying
// both loop over m_buttonBoxes.
QWidget* TAyarFrm::createButtonsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet5"));
    addFrame(page, QRect(8, 8, 321, 19));
    auto* label = new QLabel(
        QStringLiteral("Biçimlendirme Araç Çubuğun'daki butonlar göster / gizle."), page);
    label->setObjectName(QStringLiteral("Label2"));
    label->move(22, 11);
    label->adjustSize();
    addFrame(page, QRect(8, 32, 321, 111));
    // Indexed by the entry's column, which must therefore stay within 0 to 2.
    const int lefts[3] = {16, 120, 224};
    for (const ButtonBox& entry : buttonBoxes) {
        // For "ChkStil", column 2 and row 5 give left 224 and top 40 + 16 * 5 = 120. The box ends
        // at 137, still inside the frame, whose bottom is at 143. Captions hold Turkish letters
        // and need fromUtf8; the plain ASCII names do not.
        QCheckBox* box = addCheckBox(page, entry.name, QString::fromUtf8(entry.caption),
                                     QRect(lefts[entry.column], 40 + 16 * entry.row, 97, 17));
        m_buttonBoxes.append({box, QLatin1String(entry.control)});
    }
    auto* cancel = addButton(page, "Button2", QStringLiteral("İptal"), 176);
    connect(cancel, &QPushButton::clicked, this, &TAyarFrm::Button1Click);
    auto* ok = addButton(page, "BtnButon", QStringLiteral("Tamam"), 256);
    connect(ok, &QPushButton::clicked, this, &TAyarFrm::BtnButonClick);
    return page;
}

QWidget* TAyarFrm::createSpellingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet6"));
    addFrame(page, QRect(8, 8, 321, 137));
    ChkYazim =
        addCheckBox(page, "ChkYazim", QStringLiteral("Yazım denetimi (yanlış sözcükleri işaretle)"),
                    QRect(24, 20, 290, 17));
    auto* label = new QLabel(QStringLiteral("Sözlük dili:"), page);
    label->setObjectName(QStringLiteral("LblSozluk"));
    label->setGeometry(24, 52, 80, 17);
    CmbSozluk = new QComboBox(page);
    CmbSozluk->setObjectName(QStringLiteral("CmbSozluk"));
    CmbSozluk->setGeometry(110, 49, 200, 22);
    CmbSozluk->setFocusPolicy(Qt::ClickFocus);
    // FillFromMainWindow shows this notice only while spell checking is unavailable.
    LblSozlukYok = new QLabel(
        QStringLiteral("Sözlük kurulu değil: yazım denetimi için \"hunspell-tr\" paketini kurun."),
        page);
    LblSozlukYok->setObjectName(QStringLiteral("LblSozlukYok"));
    LblSozlukYok->setWordWrap(true);
    LblSozlukYok->setGeometry(24, 84, 290, 40);
    auto* cancel = addButton(page, "Button3", QStringLiteral("İptal"), 176);
    connect(cancel, &QPushButton::clicked, this, &TAyarFrm::Button1Click);
    auto* ok = addButton(page, "BtnYazim", QStringLiteral("Tamam"), 256);
    connect(ok, &QPushButton::clicked, this, platform::guarded(this, &TAyarFrm::BtnYazimClick));
    return page;
}

// Overwrites what an earlier, cancelled showing left in these boxes. The calls to setChecked do
// not emit clicked, so no handler runs while filling.
void TAyarFrm::FillFromMainWindow() {
    ChkArac->setChecked(m_form->isToolBar1Left());
    ChkBicim->setChecked(m_form->isToolBar2Top());
    ChkRead->setChecked(m_form->isReadOnly());
    // A ticked box means the control is hidden.
    for (const auto& [box, control] : m_buttonBoxes)
        box->setChecked(!m_form->isFormatControlShown(control));
    const bool available = m_form->isSpellCheckAvailable();
    ChkYazim->setEnabled(available);
    ChkYazim->setChecked(m_form->isSpellChecking());
    // The list is rebuilt on each showing; without the clear its entries would pile up.
    CmbSozluk->clear();
    // The name is what the user sees, the code is kept as item data. Lookup and saving go by the
    // code, so names may change freely.
    for (const auto& [code, name] : m_form->spellLanguages())
        CmbSozluk->addItem(name, code);
    // findData gives -1 when the current language is not in the list, and max turns that into 0,
    // the first entry. With an empty list the box simply stays without a selection.
    CmbSozluk->setCurrentIndex(std::max(0, CmbSozluk->findData(m_form->spellLanguage())));
    CmbSozluk->setEnabled(available);
    LblSozlukYok->setVisible(!available);
}

void TAyarFrm::BtnSecenekClick() {
    m_form->setToolBar1Left(ChkArac->isChecked());
    m_form->setToolBar2Top(ChkBicim->isChecked());
    m_form->SetReadOnly(ChkRead->isChecked());
    accept();
}

// The negation mirrors the one in FillFromMainWindow: ticked is hidden, so an unticked box passes
// true. Both must change together.
void TAyarFrm::BtnButonClick() {
    for (const auto& [box, control] : m_buttonBoxes)
        m_form->setFormatControlShown(control, !box->isChecked());
    accept();
}

void TAyarFrm::BtnYazimClick() {
    // Without spell checking the page's controls are disabled and the list may be empty, so
    // currentData could yield an empty language. The window's settings are then left alone and the
    // dialog just closes.
    if (m_form->isSpellCheckAvailable()) {
        // The language goes first, so the chosen dictionary has been passed on by the time
        // checking is switched on.
        m_form->setSpellLanguage(CmbSozluk->currentData().toString());
        m_form->setSpellChecking(ChkYazim->isChecked());
    }
    accept();
}

// Leaves the main window untouched. It also does not reload the password tick, which is why the
// password page has its own cancel handler.
void TAyarFrm::Button1Click() {
    QDialog::reject();
}

// With no stored password the box is disabled, as there is nothing to protect with;
// ChangePasswdBtnClick enables it once a password has been written.
void TAyarFrm::LoadProtectionState() {
    SifreChk->setChecked(ReadProtectionActive());
    SifreChk->setEnabled(!ReadPassword().isEmpty());
}

// A failed write says whether protection is on now, as the store holds it:
// the user must never believe it on when the next start asks nothing.
void TAyarFrm::StoreProtectionState() {
    try {
        WriteProtectionActive(SifreChk->isChecked());
    } catch (const platform::Error& error) {
        // Stays false if reading back fails as well, so the message then reports protection as
        // off.
        bool active = false;
        try {
            active = ReadProtectionActive();
        } catch (const platform::Error&) {
        }
        // Both texts go through one arg call, which fills %1 and %2 in a single pass. Chained
        // calls could mistake a percent sign and digit inside the error text for a placeholder.
        throw platform::Error(
            QStringLiteral("Şifre koruması ayarı kaydedilemedi (%1).\n\nŞifre koruması şu an %2.")
                .arg(error.text(),
                     active ? QStringLiteral("AÇIK: program açılışta şifre soracak")
                            : QStringLiteral("KAPALI: program açılışta şifre sormayacak")));
    }
}

void TAyarFrm::OKBtnClick() {
    // Must come before accept: a failed write throws past it, so the dialog is not closed as if
    // the setting had been saved.
    StoreProtectionState();
    accept();
}

void TAyarFrm::CancelBtnClick() {
    // Brings the box back to the stored flag. Without it the discarded tick would stay and be
    // written by the next StoreProtectionState, at the latest in the destructor.
    LoadProtectionState();
    QDialog::reject();
}

// The click has already changed the tick: it stays only when the user
// proves to know the password.
void TAyarFrm::SifreChkClick() {
    // The opposite of the present state is the state before the click. Unticking a ticked box
    // gives isChecked() false and before true, so giving up in the password dialog ticks it again.
    const bool before = !SifreChk->isChecked();
    // The argument false asks for the password even when the stored flag is off, so switching
    // protection on needs it just as switching it off does.
    if (!CheckPassword(false))
        SifreChk->setChecked(before);
}

void TAyarFrm::ChangePasswdBtnClick() {
    if (!PassWdFrm)
        return;
    // Read afresh on each click, so a password changed a moment ago is the one the old-password
    // field is checked against.
    const QString record = ReadPassword();
    // Returns true only after the dialog has checked the old password, if there is one, and has
    // been given a new one that is not empty.
    if (!PassWdFrm->AskNewPassword(record))
        return;
    const int answer =
        platform::messageDlg(QStringLiteral("Şu anki şifreyi değiştirmek istiyor musunuz?"),
                             platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo);
    if (answer != platform::mbYes)
        return;
    // Stored at once, not at "Tamam". A failed write leaves the box as it is.
    WritePassword(PassWdFrm->GetNewPassword());
    // Reached only when the write did not throw. Setting the tick from code does not run
    // SifreChkClick, so the user is not asked for the password just chosen; the flag itself is
    // written later by StoreProtectionState.
    SifreChk->setEnabled(true);
    SifreChk->setChecked(true);
}

// QDialog would answer Esc with a plain reject and leave a changed tick in the box. Clicking
// CancelBtn instead takes the same path as the mouse, including the reload from the store.
void TAyarFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        PageControl1->currentWidget() == TabSheet1) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The page history and backups, in the settings file's section "Gecmis"
// (read by the history's controller): every version kept for TamGun days,
// at most EnCokMB of history per book, backups in YedekKlasoru (empty:
// beside the book).
QWidget* TAyarFrm::createHistoryPage() {
    // The values are read from the settings file here, once, when the dialog is made;
    // FillFromMainWindow does not touch them.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet7"));
    addFrame(page, QRect(8, 8, 321, 135));
    const QString ini = IniFileName();
    const auto label = [page](const QString& text, int top) {
        auto* l = new QLabel(text, page);
        l->setGeometry(16, top, 200, 17);
    };
    label(QStringLiteral("Her sürüm kaç gün saklansın:"), 18);
    auto* days = new QSpinBox(page);
    // BtnGecmisClick finds this box by its object name and uses the result without a null test, so
    // the name must be changed in both places. The same holds for the other two inputs.
    days->setObjectName(QStringLiteral("GecmisGun"));
    days->setRange(0, 3650);
    // A missing key gives 30. A negative number becomes 0, and the range set above cuts large
    // ones: -5 shows as 0 and 5000 as 3650.
    days->setValue(std::max(0, platform::getPrivateProfileInt(QStringLiteral("Gecmis"),
                                                              QStringLiteral("TamGun"), 30, ini)));
    days->setGeometry(232, 16, 89, 21);
    label(QStringLiteral("Kitap başına en çok geçmiş (MB):"), 46);
    auto* megabytes = new QSpinBox(page);
    megabytes->setObjectName(QStringLiteral("GecmisMB"));
    megabytes->setRange(1, 100000);
    // Defaults to 50. The lower limit is 1 here, not 0, so a stored 0 or negative number shows as
    // 1.
    megabytes->setValue(
        std::max(1, platform::getPrivateProfileInt(QStringLiteral("Gecmis"),
                                                   QStringLiteral("EnCokMB"), 50, ini)));
    megabytes->setGeometry(232, 44, 89, 21);
    label(QStringLiteral("Yedek klasörü (boş: kitabın yanında):"), 76);
    auto* folder = new QLineEdit(page);
    folder->setObjectName(QStringLiteral("YedekKlasoru"));
    folder->setText(platform::getPrivateProfileString(
        QStringLiteral("Gecmis"), QStringLiteral("YedekKlasoru"), QString(), ini));
    folder->setGeometry(16, 96, 305, 21);
    auto* cancel = addButton(page, "Button3", QStringLiteral("İptal"), 176);
    connect(cancel, &QPushButton::clicked, this, &TAyarFrm::Button1Click);
    auto* ok = addButton(page, "BtnGecmis", QStringLiteral("Tamam"), 256);
    connect(ok, &QPushButton::clicked, this, platform::guarded(this, &TAyarFrm::BtnGecmisClick));
    return page;
}

void TAyarFrm::BtnGecmisClick() {
    const QString ini = IniFileName();
    const QString section = QStringLiteral("Gecmis");
    // Uses the section, the keys and the file that createHistoryPage reads; a key renamed on one
    // side would make the page show its default again.
    platform::writePrivateProfileString(
        section, QStringLiteral("TamGun"),
        QString::number(findChild<QSpinBox*>(QStringLiteral("GecmisGun"))->value()), ini);
    platform::writePrivateProfileString(
        section, QStringLiteral("EnCokMB"),
        QString::number(findChild<QSpinBox*>(QStringLiteral("GecmisMB"))->value()), ini);
    // Trimming turns an entry made only of spaces into the empty value, which stands for the
    // book's own folder.
    platform::writePrivateProfileString(
        section, QStringLiteral("YedekKlasoru"),
        findChild<QLineEdit*>(QStringLiteral("YedekKlasoru"))->text().trimmed(), ini);
    accept();
}
