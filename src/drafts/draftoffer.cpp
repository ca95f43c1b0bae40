/*
 * Lists the drafts left from an earlier run and hands the user's choice for the current row to
 * callbacks set by the owner. The constructor builds the widgets and fills the rows through
 * refill(); the action buttons call act() with 0 to restore, 1 to show beside the stored page and
 * 2 to discard. The rows are rebuilt from m_entries in the same order, and act() relies on that to
 * find the entry of a row by its position.
 */
#include "drafts/draftoffer.h"

#include "platform/guard.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QString DraftOfferDialog::changedText() {
    return QStringLiteral("Dikkat: sayfa, taslaktan sonra başka bir kopya tarafından "
                          "değiştirilmiş");
}

DraftOfferDialog::DraftOfferDialog(const QList<Entry>& entries, QWidget* parent)
    : QDialog(parent), m_entries(entries) {
    setObjectName(QStringLiteral("TaslakDlg"));
    setWindowTitle(QStringLiteral("Kaydedilmemiş değişiklikler"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("Program geçen sefer düzgün kapanmadı. Aşağıdaki sayfaların "
                       "kaydedilmemiş değişiklikleri taslak olarak saklandı. Her sayfa için "
                       "taslağı düzenleyiciye geri yükleyebilir (kaydedene kadar kitap "
                       "değişmez), kaydedilmiş sayfanın yanında görebilir ya da atabilirsiniz."),
        this);
    text->setObjectName(QStringLiteral("TaslakAciklama"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TaslakListesi"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Sayfa"), QStringLiteral("Taslak zamanı"), QStringLiteral("Durum")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    // Auto-default is off so that a button that gets the focus does not take the default role:
    // Enter stays with "Geri Yükle".
    const auto add = [&](const char* name, const QString& caption, int which) {
        QPushButton* button = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                platform::guarded([this, which] { act(which); }));
        return button;
    };
    add("BtnGeriYukle", QStringLiteral("Geri Yükle"), 0)->setDefault(true);
    add("BtnGoster", QStringLiteral("Yan Yana Göster"), 1);
    add("BtnAt", QStringLiteral("At"), 2);
    QPushButton* close = buttons->addButton(QStringLiteral("Kapat"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnKapat"));
    // Closing settles nothing: no callback runs and no entry is removed.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(620, 320);
    refill();
}

// Rebuilds the rows from m_entries. A page that is gone outranks one that changed, so a row
// carries at most one warning; the state stays empty when neither holds.
void DraftOfferDialog::refill() {
    m_list->clear();
    for (const Entry& entry : std::as_const(m_entries)) {
        QString state;
        if (!entry.stored.found)
            state = QStringLiteral("Sayfa artık kitapta yok");
        else if (entry.changed)
            state = changedText();
        auto* row = new QTreeWidgetItem(
            m_list,
            {entry.draft.konu + QStringLiteral(" / ") + entry.draft.altkonu,
             QLocale(QLocale::Turkish).toString(entry.draft.saved, QLocale::ShortFormat), state});
        row->setData(0, Qt::UserRole, entry.draft.page);
    }
    // clear() took the current row away; choosing the first one gives the buttons a target again.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

void DraftOfferDialog::act(int which) {
    const int index = m_list->indexOfTopLevelItem(m_list->currentItem());
    // Without a current row the index is -1 and the button does nothing.
    if (index < 0 || index >= m_entries.size())
        return;
    const Entry entry = m_entries[index];
    if (which == 1) {
        if (showBeside)
            showBeside(entry);
        return;
    }
    // A callback that is not set counts as not settled, as does one that returns false: the entry
    // stays in the list and the dialog stays open.
    const bool settled = which == 0 ? (restore && restore(entry)) : (discard && discard(entry));
    if (!settled)
        return;
    // Discarding the second of three drafts leaves entries 0 and 1, so the rows must be rebuilt
    // before the next click; discarding the last one closes the dialog.
    m_entries.removeAt(index);
    // A restored draft is now in the editor: the list makes way for it.
    if (which == 0 || m_entries.isEmpty()) {
        accept();
        return;
    }
    refill();
}
