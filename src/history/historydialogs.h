#pragma once

#include "data/pagehistory.h"

#include <QDialog>

class QTreeWidget;
class QTextEdit;
class QPushButton;

namespace data {
class BookTable;
} // namespace data

// "Sayfa Geçmişi": the versions of the current page, newest first, with
// date and size (GecmisListesi); the chosen one shown read-only
// (GecmisOnizleme); "Geri Yükle" (GeriYukle) posts it as the page's new
// content.
class SayfaGecmisiDlg : public QDialog {
    Q_OBJECT
public:
    SayfaGecmisiDlg(data::BookTable* table, data::history::Recorder* recorder, QWidget* parent);

private:
    void fill();
    void showChosen();
    void restore();

    data::BookTable* m_table;
    data::history::Recorder* m_recorder;
    qint64 m_page = 0;
    QTreeWidget* m_list;
    QTextEdit* m_preview;
    QPushButton* m_restore;
};

// "Silinenler": the deleted pages (SilinenlerListesi) with "Geri Yükle"
// (GeriYukle), "Kalıcı Olarak Sil" (KaliciSil) and "Listeyi Boşalt"
// (ListeyiBosalt); the chosen page shown read-only (SilinenOnizleme).
class SilinenlerDlg : public QDialog {
    Q_OBJECT
public:
    SilinenlerDlg(data::BookTable* table, data::history::Recorder* recorder, QWidget* parent);

private:
    void fill();
    void showChosen();
    qint64 chosen() const;
    void restore();
    void purge();
    void purgeAll();

    data::BookTable* m_table;
    data::history::Recorder* m_recorder;
    QTreeWidget* m_list;
    QTextEdit* m_preview;
};

// Size as the lists show it: "812 bayt", "3,4 KB", "1,2 MB".
QString historySizeText(qint64 bytes);
