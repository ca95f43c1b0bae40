/*
 * Shows word and character counts in the status bar as the page changes, and full figures in a
 * dialog on request. A change cancels the running count and restarts a pause; when the pause runs
 * out, StepCounter goes through the document in short steps and its result is written to the
 * panel. The dialog goes another way: it counts the selection or the whole page at once when the
 * command is chosen.
 */
#include "editor/pageinfocontroller.h"

#include "platform/commands.h"
#include "platform/guard.h"
#include "richedit/richedit.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Groups digits the Turkish way whatever the system's language is: 12345 becomes "12.345".
QString number(qint64 value) {
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(value);
}

// Figures are aligned to the right so that their digits line up under each other, and can be
// selected for copying.
QLabel* figure(QWidget* parent, const char* name, qint64 value) {
    auto* label = new QLabel(number(value), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The counts arrive ready made. The selection flag only chooses the caption, so the caller must
// pass the one that matches what was counted.
TSayfaBilgisiDialog::TSayfaBilgisiDialog(const editor::TextCount& count, bool selection,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SayfaBilgisi"));
    setWindowTitle(QStringLiteral("Sayfa Bilgisi"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LblKapsam = new QLabel(
        selection ? QStringLiteral("Seçili metin") : QStringLiteral("Sayfanın tamamı"), this);
    LblKapsam->setObjectName(QStringLiteral("LblKapsam"));
    QFont bold = LblKapsam->font();
    bold.setBold(true);
    LblKapsam->setFont(bold);
    LblSozcuk = figure(this, "LblSozcuk", count.words);
    LblKarakter = figure(this, "LblKarakter", count.characters);
    LblKarakterBosluksuz = figure(this, "LblKarakterBosluksuz", count.charactersWithoutBlanks);
    LblParagraf = figure(this, "LblParagraf", count.paragraphs);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sözcük:"), LblSozcuk);
    form->addRow(QStringLiteral("Karakter (boşluklar dahil):"), LblKarakter);
    form->addRow(QStringLiteral("Karakter (boşluklar hariç):"), LblKarakterBosluksuz);
    form->addRow(QStringLiteral("Paragraf:"), LblParagraf);
    BtnTamam = new QPushButton(QStringLiteral("TAMAM"), this);
    BtnTamam->setObjectName(QStringLiteral("BtnTamam"));
    BtnTamam->setDefault(true);
    connect(BtnTamam, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnTamam);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblKapsam);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(280);
}

PageInfoController::PageInfoController(richedit::RichEdit* editor, QStatusBar* statusBar,
                                       QObject* parent)
    : QObject(parent), Yazi(editor) {
    setObjectName(QStringLiteral("PageInfoController"));
    QAction* info = platform::makeCommand(
        this, {"SayfaBilgisi1",
               "Sayfa Bilgisi ...",
               {},
               -1,
               "Sayfadaki ya da seçili metindeki sözcük, karakter ve paragraf sayısı"});
    // The handler runs through guarded(), not directly, as with a command started by the user.
    connect(info, &QAction::triggered, this,
            platform::guarded(this, &PageInfoController::SayfaBilgisi1Click));

    m_panel = new QLabel(statusBar);
    m_panel->setObjectName(QStringLiteral("StatusPanel4"));
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Sunken);
    m_panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_panel->setMinimumWidth(150);
    m_panel->setToolTip(QStringLiteral("Sayfadaki sözcük ve karakter sayısı"));
    statusBar->addPermanentWidget(m_panel);

    // Single shot: the pause ends once after the last change and then stays quiet until the next
    // one.
    m_pause = new QTimer(this);
    m_pause->setObjectName(QStringLiteral("SayfaBilgisiBekleme"));
    m_pause->setSingleShot(true);
    m_pause->setInterval(pauseMilliseconds);
    connect(m_pause, &QTimer::timeout, this, &PageInfoController::countNow);
    connect(&m_counter, &editor::StepCounter::finished, this, &PageInfoController::showCount);
    connect(Yazi, &richedit::RichEdit::contentChange, this, &PageInfoController::pageChanged);
    // A replaced document needs its own signal here, since the count has to start over on the new
    // one.
    connect(Yazi, &richedit::RichEdit::documentReplaced, this, &PageInfoController::pageChanged);
    // Starts the first count, so the panel fills without waiting for a change.
    pageChanged();
}

QString PageInfoController::panelText(const editor::TextCount& count) {
    return QStringLiteral("  Sözcük: %1  Karakter: %2")
        .arg(number(count.words), number(count.characters));
}

// Each change only restarts the pause: typing costs no counting.
void PageInfoController::pageChanged() {
    // A count under way would mix paragraphs from before and after the change, so it is dropped
    // and sends no result. Starting the running timer again begins its wait anew.
    m_counter.cancel();
    m_pause->start();
}

void PageInfoController::countNow() {
    // The document is asked for only now, so a count after a replacement runs on the new one.
    // start() also sets the sums back to zero.
    m_counter.start(Yazi->document());
}

void PageInfoController::showCount(const editor::TextCount& count) {
    // Runs only when a count has reached the end of the document. Until then the panel keeps the
    // previous figures, not partial ones.
    m_panel->setText(panelText(count));
}

void PageInfoController::SayfaBilgisi1Click() {
    // One copy of the cursor serves both the count and the caption, so they speak of the same
    // selection.
    const QTextCursor cursor = Yazi->textCursor();
    const editor::TextCount count = editor::countSelectionOrDocument(cursor);
    TSayfaBilgisiDialog dialog(count, cursor.hasSelection(), Yazi->window());
    dialog.exec();
    // Gives the focus back to the editor after the dialog closes, so that typing can go on.
    platform::focusIfShown(Yazi);
}
