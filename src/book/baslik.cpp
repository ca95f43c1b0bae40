#include "book/baslik.h"

#include "book/pagenames.h"
#include "bound/dbedit.h"
#include "data/booktable.h"
#include "data/datasource.h"
#include "platform/application.h"
#include "platform/error.h"
#include "platform/guard.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

TFrmBaslik* FrmBaslik = nullptr;

namespace {

const QColor boxWhite(0xFF, 0xFF, 0xFF);
const QColor boxSilver(0xC0, 0xC0, 0xC0);

// The box's background in every state, so that a disabled box shows it too.
void setBoxColor(QLineEdit* box, const QColor& color) {
    if (box->palette().color(QPalette::Disabled, QPalette::Base) == color &&
        box->palette().color(QPalette::Active, QPalette::Base) == color)
        return;
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, color);
    box->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The buttons are flat and, like the old program's speed buttons, never take
// the focus: the typing stays in the box the user was in.
QToolButton* makeButton(QWidget* parent, const char* name, const QRect& place) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

QToolButton* makeNewButton(QWidget* parent, const char* name, const QString& hint, QPoint at) {
    QToolButton* button = makeButton(parent, name, QRect(at, QSize(23, 22)));
    button->setIcon(QIcon(QStringLiteral(":/icons/0.svg")));
    button->setIconSize(QSize(16, 16));
    button->setAccessibleName(hint);
    platform::setHint(button, hint);
    return button;
}

} // namespace

TFrmBaslik::TFrmBaslik(data::BookTable* table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_table(table) {
    setObjectName(QStringLiteral("FrmBaslik"));
    setWindowTitle(QStringLiteral("Başlık Girişi"));
    setFixedSize(283, 120);
    move(332, 215);
    createControls();
    FormCreate();
}

TFrmBaslik::~TFrmBaslik() {
    // The idle handler calls into this dialog: it goes with it.
    if (auto* app = platform::Application::instance())
        app->setIdleHandler({});
    if (FrmBaslik == this)
        FrmBaslik = nullptr;
}

void TFrmBaslik::createControls() {
    // The panel sits inside the dialog's border of 4 pixels.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(rect().adjusted(4, 4, -4, -4));

    // Only carries the topic across the insert of a new subtopic; it lies
    // under the panel, unseen, and never takes the focus.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->hide();
    Edit1->lower();

    DataSource1 = new data::DataSource(m_table, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setAutoEdit(true);

    Label1 = makeLabel(Panel1, "Label1", QStringLiteral("Yeni konu adı girin"), 8, 16);
    DBEdit1 = new bound::DBEdit(QStringLiteral("Konu"), Panel1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(8, 32, 161, 21);
    DBEdit1->setDataSource(DataSource1);
    Label1->setBuddy(DBEdit1);
    BtnYeni1 = makeNewButton(Panel1, "BtnYeni1", QStringLiteral("Yeni konu"), QPoint(173, 32));

    Label2 = makeLabel(Panel1, "Label2", QStringLiteral("Yeni  alt konu adı girin"), 8, 64);
    DBEdit2 = new bound::DBEdit(QStringLiteral("Altkonu"), Panel1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(8, 80, 161, 21);
    DBEdit2->setDataSource(DataSource1);
    Label2->setBuddy(DBEdit2);
    BtnYeni2 = makeNewButton(Panel1, "BtnYeni2", QStringLiteral("Yeni alt konu"), QPoint(175, 80));

    BtnKaydet = makeButton(Panel1, "BtnKaydet", QRect(208, 32, 57, 49));
    BtnKaydet->setText(QStringLiteral("Kaydet"));
    BtnKaydet->setIcon(QIcon(QStringLiteral(":/icons/3.svg")));
    BtnKaydet->setIconSize(QSize(16, 16));
    BtnKaydet->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    BtnKaydet->setEnabled(false);

    BtnIptal = makeButton(Panel1, "BtnIptal", QRect(208, 80, 57, 22));
    BtnIptal->setText(QStringLiteral("İptal"));
    BtnIptal->setToolButtonStyle(Qt::ToolButtonTextOnly);

    setTabOrder(DBEdit1, DBEdit2);

    connect(BtnYeni1, &QToolButton::clicked, this,
            platform::guarded(this, &TFrmBaslik::BtnYeni1Click));
    connect(BtnYeni2, &QToolButton::clicked, this,
            platform::guarded(this, &TFrmBaslik::BtnYeni2Click));
    connect(BtnKaydet, &QToolButton::clicked, this,
            platform::guarded(this, &TFrmBaslik::BtnKaydetClick));
    connect(BtnIptal, &QToolButton::clicked, this,
            platform::guarded(this, &TFrmBaslik::BtnIptalClick));
}

void TFrmBaslik::FormCreate() {
    if (auto* app = platform::Application::instance())
        app->setIdleHandler([this] { IdleUpdate(); });
    IdleUpdate();
}

void TFrmBaslik::IdleUpdate() {
    const bool hasTopic = !DBEdit1->text().isEmpty();
    DBEdit2->setEnabled(hasTopic);
    BtnKaydet->setEnabled(m_table->isEditing());
    setBoxColor(DBEdit2, hasTopic ? boxWhite : boxSilver);
}

void TFrmBaslik::BtnYeni1Click() {
    DBEdit1->setFocus();
    if (!settlePending())
        return;
    m_table->insert();
    m_carriedTopic.clear();
}

void TFrmBaslik::BtnYeni2Click() {
    // The subtopic box is closed while the topic box is empty: there is no
    // topic to put the new subtopic under. A topic of blanks is none either.
    if (pagenames::isBlank(DBEdit1->text()))
        throw platform::Error(QStringLiteral("Alt konu eklemek için önce bir konu adı girin"));
    DBEdit2->setFocus();
    // The carrier takes the topic whole, however long a name the book holds.
    Edit1->setMaxLength(std::max(Edit1->maxLength(), int(DBEdit1->text().size())));
    Edit1->setText(DBEdit1->text());
    if (!settlePending())
        return;
    m_table->insert();
    // Marked as typed, so that the topic is written into the new record.
    DBEdit1->setModifiedText(Edit1->text());
    m_carriedTopic = Edit1->text();
}

void TFrmBaslik::BtnKaydetClick() {
    if (refuseIncomplete(true) || refuseDuplicate())
        return;
    m_table->post();
}

// Starting a new record would store the pending one. No page without both
// names is ever stored: a pending record the user gave no name of their own
// (both boxes empty or blank, or only the topic that "Yeni alt konu" carried
// over) is dropped; one with a single name missing stays pending with the
// message, as for "Kaydet". Returns whether the new record may start.
bool TFrmBaslik::settlePending() {
    if (!pendingIsStored())
        return true;
    const bool untouched =
        pagenames::isBlank(DBEdit2->text()) &&
        (pagenames::isBlank(DBEdit1->text()) || DBEdit1->text() == m_carriedTopic);
    if (untouched) {
        m_table->cancel();
        return true;
    }
    return !refuseIncomplete(false) && !refuseDuplicate();
}

// Refuses a record with an empty name (blanks only count as empty: such a
// name would show as an empty row in the tree); with bothNeeded false, only
// one with exactly one name missing (a record with none is the caller's to
// drop).
bool TFrmBaslik::refuseIncomplete(bool bothNeeded) {
    const bool noTopic = pagenames::isBlank(DBEdit1->text());
    const bool noSubtopic = pagenames::isBlank(DBEdit2->text());
    if (bothNeeded ? !(noTopic || noSubtopic) : noTopic == noSubtopic)
        return false;
    pagenames::refuseEmpty();
    return true;
}

void TFrmBaslik::BtnIptalClick() {
    close();
}

// Two pages under one topic and subtopic would share one tree node, and the
// later page could never be reached. A pending record whose names, as the
// boxes show them, belong to another page is not stored: the user is told and
// the record stays pending. Starting a new record would store it too, so the
// "Yeni" buttons ask first as well.
bool TFrmBaslik::refuseDuplicate() {
    if (!m_table->isEditing())
        return false;
    const data::Bookmark owner = m_table->find(DBEdit1->text(), DBEdit2->text());
    if (owner == 0 || owner == m_table->bookmark())
        return false;
    pagenames::refuseDuplicate();
    return true;
}

// Starting a new record stores the pending one when something was typed into
// it, and drops it otherwise.
bool TFrmBaslik::pendingIsStored() const {
    return m_table->isEditing() &&
           (m_table->modified() || DBEdit1->isDirty() || DBEdit2->isDirty());
}

void TFrmBaslik::FormClose() {
    // The main window stored its own pending page before showing this dialog,
    // so what is dropped here was started or typed in the dialog.
    m_table->cancel();
}

void TFrmBaslik::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TFrmBaslik::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_carriedTopic.clear();
    DBEdit1->setFocus();
}

void TFrmBaslik::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
        // Esc closes as "İptal" does.
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter stores, as "Kaydet" does when it is offered.
    if (BtnKaydet->isEnabled())
        BtnKaydet->click();
}
