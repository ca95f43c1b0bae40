/*
 * Extends SearchDialog with a replacement field and two buttons that only emit signals; the
 * replacing itself is left to whoever connects to them. The constructor adds its widgets to the
 * base's grid and buttons before calling finish().
 */
#include "editor/replacedialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ReplaceDialog::ReplaceDialog(QWidget* parent)
    : SearchDialog(parent, QStringLiteral("Değiştir"), "ReplaceDialog") {
    m_replaceEdit = new QLineEdit(this);
    m_replaceEdit->setObjectName(QStringLiteral("ReplaceText"));
    auto* label = new QLabel(QStringLiteral("&Yenisi:"), this);
    label->setBuddy(m_replaceEdit);
    m_grid->addWidget(label, 1, 0);
    m_grid->addWidget(m_replaceEdit, 1, 1);

    m_replace = addButton(QStringLiteral("&Değiştir"), "ReplaceBtn");
    connect(m_replace, &QPushButton::clicked, this, &ReplaceDialog::replaceClicked);
    m_replaceAll = addButton(QStringLiteral("Tü&münü Değiştir"), "ReplaceAllBtn");
    connect(m_replaceAll, &QPushButton::clicked, this, &ReplaceDialog::replaceAllClicked);
    finish();
    // The field was created after the base's widgets and would come late in the tab order; this
    // puts it right after the search text.
    setTabOrder(m_findEdit, m_replaceEdit);
}

QString ReplaceDialog::replaceText() const {
    return m_replaceEdit->text();
}

void ReplaceDialog::setReplaceText(const QString& text) {
    m_replaceEdit->setText(text);
}

void ReplaceDialog::updateButtons() {
    SearchDialog::updateButtons();
    // Only the search text counts. An empty replacement is allowed and leaves the buttons enabled.
    const bool any = !findText().isEmpty();
    // Both pointers are null until the constructor sets them, so a call during construction skips
    // the missing buttons.
    if (m_replace)
        m_replace->setEnabled(any);
    if (m_replaceAll)
        m_replaceAll->setEnabled(any);
}
