#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace richedit {

// Two pages side by side, read-only, in a modal window of their own
// ("SayfaKarsilastirDlg"; the panes are "SolSayfa" and "SagSayfa", their
// captions "SolBaslik" and "SagBaslik"), closed with "Kapat".
void comparePages(QWidget* parent, const QString& title, const QString& leftCaption,
                  const QByteArray& leftRtf, const QString& rightCaption,
                  const QByteArray& rightRtf);

} // namespace richedit
