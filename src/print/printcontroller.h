#pragma once

#include <QObject>

namespace bound {
class DBRichEdit;
} // namespace bound

// The print subsystem's command: "Yazdır ..." (Yazdir1) shows the print
// preview of the page shown.
class PrintController : public QObject {
    Q_OBJECT
public:
    PrintController(bound::DBRichEdit* editor, QObject* parent);

    void BtnPrintClick();

private:
    bound::DBRichEdit* m_editor;
};
