/*
 * Two dialogs over the book's history that share one pattern. fill() lists the stored entries with
 * their ids kept in column 0 and makes the first row current; that change of row loads the entry's
 * text into the read-only preview. The constructors therefore connect the signals before they call
 * fill(). Buttons act on the id of the current row: the page history closes after a restore, while
 * the deleted pages are listed afresh and the dialog stays open.
 */
#include "history/historydialogs.h"

#include "data/booktable.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "rtf/rtf.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QTreeWidget* makeList(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

QTextEdit* makePreview(QWidget* parent, const QString& name) {
    auto* preview = new QTextEdit(parent);
    preview->setObjectName(name);
    preview->setReadOnly(true);
    return preview;
}

// ActionRole keeps the box from closing the dialog on a click, leaving that to the handler. In a
// dialog, push buttons are auto-default, so Enter could set one off; for buttons that restore or
// delete this is turned off.
QPushButton* makeButton(QDialogButtonBox* box, const QString& name, const QString& text) {
    QPushButton* button = box->addButton(text, QDialogButtonBox::ActionRole);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Shown in local time and with Turkish month names whatever the system's language. The seconds
// tell apart versions saved within the same minute.
QString dateText(const QDateTime& when) {
    return QLocale(QLocale::Turkish)
        .toString(when.toLocalTime(), QStringLiteral("d MMMM yyyy HH:mm:ss"));
}

} // namespace

// Units change at 1024 and 1048576 bytes, and the division is done in floating point to keep one
// decimal: 1536 gives "1,5 KB". The unit is chosen before rounding, so 1048575 still shows as KB,
// rounded up to 1024,0, while one byte more gives "1,0 MB".
QString historySizeText(qint64 bytes) {
    const QLocale turkish(QLocale::Turkish);
    if (bytes < 1024)
        return QStringLiteral("%1 bayt").arg(bytes);
    if (bytes < 1024 * 1024)
        return turkish.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return turkish.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

SayfaGecmisiDlg::SayfaGecmisiDlg(data::BookTable* table, data::history::Recorder* recorder,
                                 QWidget* parent)
    : QDialog(parent), m_table(table), m_recorder(recorder) {
    setObjectName(QStringLiteral("SayfaGecmisiDlg"));
    setWindowTitle(QStringLiteral("Sayfa Geçmişi - %1").arg(table->fieldText("Altkonu")));
    // The page is remembered by its bookmark, so the list and the restore stay with it even if the
    // table moves to another record.
    m_page = table->bookmark();
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    // A splitter takes its children as panes in the order they are created, so the list has to be
    // made before the preview.
    m_list = makeList(split, QStringLiteral("GecmisListesi"),
                      {QStringLiteral("Tarih"), QStringLiteral("Boyut")});
    m_preview = makePreview(split, QStringLiteral("GecmisOnizleme"));
    // Pane 1 is the preview; it is favoured when the dialog is widened.
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
    auto* buttons = new QDialogButtonBox(this);
    m_restore = makeButton(buttons, QStringLiteral("GeriYukle"), QStringLiteral("Geri Yükle"));
    QPushButton* close = buttons->addButton(QStringLiteral("Kapat"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Kapat"));
    layout->addWidget(buttons);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            platform::guarded(this, &SayfaGecmisiDlg::showChosen));
    connect(m_restore, &QPushButton::clicked, this,
            platform::guarded(this, &SayfaGecmisiDlg::restore));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(760, 460);
    fill();
}

void SayfaGecmisiDlg::fill() {
    m_list->clear();
    const auto versions = data::history::versions(m_table->connection(), m_page);
    for (const auto& v : versions) {
        auto* item = new QTreeWidgetItem(m_list, {dateText(v.when), historySizeText(v.bytes)});
        // The row carries only the id; showChosen() and restore() use it to reach the stored
        // version.
        item->setData(0, Qt::UserRole, v.id);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // With no versions no row becomes current, so the message is written to the preview directly.
    // Otherwise setting the current row triggers showChosen(), which fills it.
    if (versions.isEmpty())
        m_preview->setPlainText(QStringLiteral("Bu sayfanın kayıtlı eski sürümü yok."));
    else
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_restore->setEnabled(!versions.isEmpty() && m_table->canModify());
}

void SayfaGecmisiDlg::showChosen() {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The text is fetched when its row is chosen, so opening the dialog does not put every
    // version's content into the list.
    const auto stored =
        data::history::version(m_table->connection(), item->data(0, Qt::UserRole).toLongLong());
    rtf::read(stored.aciklama.bytes, m_preview->document());
}

void SayfaGecmisiDlg::restore() {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const qint64 id = item->data(0, Qt::UserRole).toLongLong();
    // restoreVersion() is given just the version's id, not the page, so the table is first brought
    // back to the page this dialog was opened for.
    if (m_table->bookmark() != m_page)
        m_table->gotoBookmark(m_page);
    // Typing not yet stored goes in first, so that it is kept in the history too.
    m_table->checkBrowseMode();
    m_recorder->restoreVersion(id);
    // Reached only if the restore did not throw; after a failure the dialog stays open with its
    // list.
    accept();
}

SilinenlerDlg::SilinenlerDlg(data::BookTable* table, data::history::Recorder* recorder,
                             QWidget* parent)
    : QDialog(parent), m_table(table), m_recorder(recorder) {
    setObjectName(QStringLiteral("SilinenlerDlg"));
    setWindowTitle(QStringLiteral("Silinenler"));
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    m_list = makeList(split, QStringLiteral("SilinenlerListesi"),
                      {QStringLiteral("Konu"), QStringLiteral("Alt Konu"),
                       QStringLiteral("Silindiği Tarih"), QStringLiteral("Boyut")});
    m_preview = makePreview(split, QStringLiteral("SilinenOnizleme"));
    layout->addWidget(split);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore =
        makeButton(buttons, QStringLiteral("GeriYukle"), QStringLiteral("Geri Yükle"));
    QPushButton* purge =
        makeButton(buttons, QStringLiteral("KaliciSil"), QStringLiteral("Kalıcı Olarak Sil"));
    QPushButton* purgeAll =
        makeButton(buttons, QStringLiteral("ListeyiBosalt"), QStringLiteral("Listeyi Boşalt"));
    QPushButton* close = buttons->addButton(QStringLiteral("Kapat"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Kapat"));
    // Set once, from whether the book can be modified. The buttons stay enabled when the list is
    // empty, so each handler checks for that itself.
    for (QPushButton* b : {restore, purge, purgeAll})
        b->setEnabled(table->canModify());
    layout->addWidget(buttons);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            platform::guarded(this, &SilinenlerDlg::showChosen));
    connect(restore, &QPushButton::clicked, this, platform::guarded(this, &SilinenlerDlg::restore));
    connect(purge, &QPushButton::clicked, this, platform::guarded(this, &SilinenlerDlg::purge));
    connect(purgeAll, &QPushButton::clicked, this,
            platform::guarded(this, &SilinenlerDlg::purgeAll));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(820, 460);
    fill();
}

// Runs again after each restore or purge, so the rows match what is stored and the choice goes
// back to the first row.
void SilinenlerDlg::fill() {
    m_list->clear();
    m_preview->clear();
    for (const auto& page : data::history::deletedPages(m_table->connection())) {
        auto* item = new QTreeWidgetItem(
            m_list, {page.konu, page.altkonu, dateText(page.when), historySizeText(page.bytes)});
        item->setData(0, Qt::UserRole, page.id);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    else
        m_preview->setPlainText(QStringLiteral("Silinen sayfa yok."));
}

// 0 stands for no current row, which relies on stored pages never having the id 0.
qint64 SilinenlerDlg::chosen() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void SilinenlerDlg::showChosen() {
    if (const qint64 id = chosen())
        rtf::read(data::history::deletedPage(m_table->connection(), id).aciklama.bytes,
                  m_preview->document());
}

void SilinenlerDlg::restore() {
    if (const qint64 id = chosen()) {
        // If this throws, the list is not filled again and the row stays, so the user can try once
        // more.
        m_recorder->restoreDeleted(id);
        fill();
    }
}

void SilinenlerDlg::purge() {
    // The id is taken before the question is asked, so the page deleted is the one that was chosen
    // when the button was clicked.
    const qint64 id = chosen();
    if (!id)
        return;
    if (platform::messageDlg(QStringLiteral("Seçilen sayfa kalıcı olarak silinsin mi? Bu işlem "
                                            "geri alınamaz."),
                             platform::MsgDlgType::Warning,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return;
    data::history::purgeDeleted(m_table->connection(), id);
    fill();
}

void SilinenlerDlg::purgeAll() {
    // An empty list returns without a question. The count serves only this check: the purge below
    // works on the whole store of deleted pages, not row by row.
    if (m_list->topLevelItemCount() == 0)
        return;
    // Every answer but Yes leaves the pages as they are.
    if (platform::messageDlg(QStringLiteral("Silinenler listesindeki bütün sayfalar kalıcı "
                                            "olarak silinsin mi? Bu işlem geri alınamaz."),
                             platform::MsgDlgType::Warning,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return;
    data::history::purgeAllDeleted(m_table->connection());
    fill();
}
