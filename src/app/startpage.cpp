/*
 * Builds the page of buttons and recent books and turns what the user does there into signals,
 * leaving the opening itself to whoever is connected. setBooks fills the list, keeping each full
 * path in its item's user data, and activating an item sends that path out through bookChosen.
 * setProblem and focusFirst adjust the page afterwards, and need only the widgets the constructor
 * made.
 */
#include "app/startpage.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BaslangicSayfasi"));
    auto* title = new QLabel(QStringLiteral("Açık kitap yok"), this);
    title->setObjectName(QStringLiteral("Baslik"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("Sorun"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden, taking no room in the layout, until setProblem gets a text.
    m_problem->hide();

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_open = button("KitapAcBtn", QStringLiteral("&Kitap Aç ..."));
    QPushButton* create = button("YeniKitapBtn", QStringLiteral("&Yeni Kitap ..."));
    QPushButton* guide = button("KilavuzBtn", QStringLiteral("Kullanım K&ılavuzu"));
    connect(m_open, &QPushButton::clicked, this, &StartPage::openRequested);
    connect(create, &QPushButton::clicked, this, &StartPage::newRequested);
    connect(guide, &QPushButton::clicked, this, &StartPage::guideRequested);

    auto* recentLabel = new QLabel(QStringLiteral("&Son kitaplar:"), this);
    m_books = new QListWidget(this);
    m_books->setObjectName(QStringLiteral("SonKitaplarListe"));
    // Makes the label's Alt+S shortcut move the focus to the list.
    recentLabel->setBuddy(m_books);
    // Enter or a double click on a line opens its book.
    connect(m_books, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item)
            Q_EMIT bookChosen(item->data(Qt::UserRole).toString());
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(create);
    buttons->addWidget(guide);
    buttons->addStretch();
    auto* column = new QVBoxLayout;
    column->addWidget(title);
    column->addWidget(m_problem);
    column->addLayout(buttons);
    column->addWidget(recentLabel);
    column->addWidget(m_books, 1);
    // Stretches of 1, 4 and 1 give the column about two thirds of the width, centred.
    auto* layout = new QHBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(column, 4);
    layout->addStretch(1);
    // Tab starts at the list although it was created after the buttons; each call continues the
    // chain from the one before.
    setTabOrder(m_books, m_open);
    setTabOrder(m_open, create);
    setTabOrder(create, guide);
}

QString StartPage::lineFor(const QString& bookFile) {
    const QFileInfo info(bookFile);
    // Both values go in with one arg call, so a "%2" within a book's name stays as text. A file
    // "Notlar.v2.db" shows as "Notlar.v2".
    QString line = QStringLiteral("%1  —  %2")
                       .arg(info.completeBaseName(), QDir::toNativeSeparators(info.absolutePath()));
    if (!info.isFile())
        line += QStringLiteral("  (bulunamadı)");
    return line;
}

void StartPage::setBooks(const QStringList& books) {
    m_books->clear();
    for (const QString& book : books) {
        // Passing the list as parent appends the item and gives the list ownership; clear()
        // deletes the old ones.
        auto* item = new QListWidgetItem(lineFor(book), m_books);
        // The shown line drops the extension and may carry a mark, so the path is kept apart,
        // unchanged.
        item->setData(Qt::UserRole, book);
        item->setToolTip(QDir::toNativeSeparators(book));
    }
    if (m_books->count() > 0)
        m_books->setCurrentRow(0);
}

void StartPage::setProblem(const QString& text) {
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void StartPage::focusFirst() {
    if (m_books->count() > 0) {
        // Goes back to the first row even if the user had moved to another.
        m_books->setCurrentRow(0);
        m_books->setFocus();
    } else {
        m_open->setFocus();
    }
}
