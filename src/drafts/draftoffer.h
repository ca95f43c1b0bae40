#pragma once

#include "data/draftstore.h"

#include <QDialog>

#include <functional>

class QTreeWidget;

// The list of drafts found at the opening of a book ("TaslakDlg"): one row
// per page with the time of its draft and, when the page changed or went
// since, a warning. "Geri Yükle" (BtnGeriYukle) puts the chosen draft into
// the editor and closes the list, "Yan Yana Göster" (BtnGoster) shows it
// beside the stored page, "At" (BtnAt) discards it, "Kapat" (BtnKapat)
// keeps the rest for the next opening.
class DraftOfferDialog : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        data::Draft draft;
        data::StoredPage stored;
        bool changed = false; // the page changed since the draft was made
    };
    DraftOfferDialog(const QList<Entry>& entries, QWidget* parent);

    // Each returns true when the entry is settled (it leaves the list).
    std::function<bool(const Entry&)> restore;
    std::function<void(const Entry&)> showBeside;
    std::function<bool(const Entry&)> discard;

    // The warning shown for a page changed since its draft was made.
    static QString changedText();

private:
    void act(int which);
    void refill();
    QList<Entry> m_entries;
    QTreeWidget* m_list;
};
