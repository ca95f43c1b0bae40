/*
 * Builds the widgets common to the search dialogs and turns their state into a search text and
 * options. Construction has two halves: the SearchDialog constructor makes the shared widgets,
 * then the subclass adds its own and calls finish(), which puts everything into layouts. The
 * button signals leave the dialog, and the code that owns it does the searching.
 */
#include "editor/finddialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(QWidget* parent, const QString& caption, const char* objectName)
    : QDialog(parent) {
    setObjectName(QLatin1String(objectName));
    setWindowTitle(caption);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    // The grid has no parent until finish() puts it into the main layout. Row 0 is taken by the
    // search text, so rows of a subclass start at 1.
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("FindText"));
    m_findEdit->setMinimumWidth(190);
    auto* label = new QLabel(QStringLiteral("&Aranan:"), this);
    label->setBuddy(m_findEdit);
    m_grid->addWidget(label, 0, 0);
    m_grid->addWidget(m_findEdit, 0, 1);

    m_wholeWord = new QCheckBox(QStringLiteral("Yalnızca &tam sözcükler"), this);
    m_wholeWord->setObjectName(QStringLiteral("WholeWord"));
    m_matchCase = new QCheckBox(QStringLiteral("Büyük/küçük &harf eşleştir"), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));

    m_buttons = new QWidget(this);
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    m_findNext = addButton(QStringLiteral("&Sonrakini Bul"), "FindNextBtn");
    // As the default button it answers Enter in the text field; the buttons from addButton() are
    // not auto-default and so do not take that role on focus.
    m_findNext->setDefault(true);
    connect(m_findNext, &QPushButton::clicked, this, &SearchDialog::findNextClicked);
    connect(m_findEdit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
}

// Appends to the button column, so the order of the calls is the order on screen. m_buttons must
// have its layout already.
QPushButton* SearchDialog::addButton(const QString& caption, const char* objectName) {
    auto* button = new QPushButton(caption, m_buttons);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoDefault(false);
    button->setMinimumWidth(100);
    m_buttons->layout()->addWidget(button);
    return button;
}

// Must run once, as the last step of a subclass constructor: it adds "İptal" below the buttons
// made so far and reads m_direction, which has to be set by then.
void SearchDialog::finish() {
    m_cancel = addButton(QStringLiteral("İptal"), "CancelBtn");
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    static_cast<QVBoxLayout*>(m_buttons->layout())->addStretch(1);

    auto* checks = new QVBoxLayout;
    checks->addStretch(1);
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addStretch(1);
    // A dialog without a direction group leaves m_direction null and gets only the check boxes
    // here.
    if (m_direction)
        options->addWidget(m_direction, 0, Qt::AlignBottom);

    auto* left = new QVBoxLayout;
    left->addLayout(m_grid);
    left->addStretch(1);
    left->addLayout(options);

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->setSpacing(12);
    main->addLayout(left, 1);
    main->addWidget(m_buttons);
    // Holds the window at the layout's preferred size, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_findEdit, m_findNext);
    // The text starts empty and no textChanged has come yet, so the buttons need this first
    // update.
    updateButtons();
}

void SearchDialog::updateButtons() {
    m_findNext->setEnabled(!m_findEdit->text().isEmpty());
}

QString SearchDialog::findText() const {
    return m_findEdit->text();
}

void SearchDialog::setFindText(const QString& text) {
    m_findEdit->setText(text);
}

richedit::FindOptions SearchDialog::options() const {
    richedit::FindOptions o;
    // Without an "up" button the search goes down. With one, down is true unless it is checked.
    o.down = !m_up || !m_up->isChecked();
    o.wholeWord = m_wholeWord->isChecked();
    o.matchCase = m_matchCase->isChecked();
    return o;
}

// Focus and selection are set even if the dialog was already open, so typing at once replaces the
// old search text.
void SearchDialog::present() {
    if (!isVisible())
        show();
    raise();
    activateWindow();
    m_findEdit->setFocus();
    m_findEdit->selectAll();
}

FindDialog::FindDialog(QWidget* parent)
    : SearchDialog(parent, QStringLiteral("Bul"), "FindDialog") {
    m_direction = new QGroupBox(QStringLiteral("Yön"), this);
    m_direction->setObjectName(QStringLiteral("Direction"));
    m_up = new QRadioButton(QStringLiteral("&Yukarı"), m_direction);
    m_up->setObjectName(QStringLiteral("DirectionUp"));
    m_down = new QRadioButton(QStringLiteral("A&şağı"), m_direction);
    m_down->setObjectName(QStringLiteral("DirectionDown"));
    // Radio buttons with the same parent exclude each other, so checking "up" later unchecks this
    // one.
    m_down->setChecked(true);
    auto* row = new QHBoxLayout(m_direction);
    row->addWidget(m_up);
    row->addWidget(m_down);
    finish();
}
