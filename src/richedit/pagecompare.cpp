/*
 * Shows two RTF texts next to each other in a dialog and returns when the user closes it. Each
 * side is built by the same helper, which puts a caption above an editor filled through the RTF
 * reader, and the two get equal shares of the width.
 */
#include "richedit/pagecompare.h"

#include "richedit/richedit.h"
#include "rtf/rtf.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace richedit {

namespace {

QWidget* pane(QWidget* parent, const QString& name, const QString& caption, const QByteArray& rtf) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, box);
    label->setObjectName(name == QLatin1String("SolSayfa") ? QStringLiteral("SolBaslik")
                                                           : QStringLiteral("SagBaslik"));
    auto* page = new RichEdit(box);
    page->setObjectName(name);
    rtf::read(rtf, page->document());
    // Drops the undo steps that filling the document may have left, so the page starts with no
    // history.
    page->document()->clearUndoRedoStacks();
    page->setReadOnly(true);
    layout->addWidget(label);
    layout->addWidget(page, 1);
    return box;
}

} // namespace

void comparePages(QWidget* parent, const QString& title, const QString& leftCaption,
                  const QByteArray& leftRtf, const QString& rightCaption,
                  const QByteArray& rightRtf) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SayfaKarsilastirDlg"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* panes = new QHBoxLayout;
    // The dialog is the parent of both panes, so they are destroyed with it when this function
    // returns.
    panes->addWidget(pane(&dialog, QStringLiteral("SolSayfa"), leftCaption, leftRtf), 1);
    panes->addWidget(pane(&dialog, QStringLiteral("SagSayfa"), rightCaption, rightRtf), 1);
    layout->addLayout(panes, 1);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* close = buttons->addButton(QStringLiteral("Kapat"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnKapat"));
    // The button's reject role makes the box emit rejected, and this connection turns that into
    // the end of exec() below.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(900, 560);
    dialog.exec();
}

} // namespace richedit
