#include "app/kitap.h"

#include "app/resources.h"
#include "app/startpage.h"

#include "about/aboutcontroller.h"
#include "book/bookcontroller.h"
#include "book/bookpassword.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/datasource.h"
#include "drafts/draftcontroller.h"
#include "editor/findcontroller.h"
#include "editor/formatcontroller.h"
#include "editor/insertcontroller.h"
#include "editor/pageinfocontroller.h"
#include "editor/paragraphcontroller.h"
#include "export/exportcontroller.h"
#include "history/historycontroller.h"
#include "import/importoffer.h"
#include "import/jetheader.h"
#include "platform/application.h"
#include "platform/commands.h"
#include "platform/guard.h"
#include "platform/linklabel.h"
#include "platform/programpaths.h"
#include "platform/singleinstance.h"
#include "platform/userstate.h"
#include "print/printcontroller.h"
#include "search/searchcontroller.h"
#include "settings/settingscontroller.h"
#include "spell/spellcontroller.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

using platform::picture;

// An old (Jet) book is offered for conversion before it is opened.
bool isOldBook(const QString& fileName) {
    return import::jetKind(fileName) != import::JetKind::NotJet;
}

// Before a book is opened: an old book is converted first when the user
// wants; otherwise it stays closed. A book converted from one without a
// password gets the one the user chose, kept in its settings file. A book
// that does not keep its password in a settings file gets a remembered one
// or the user's; without one it stays closed.
bool prepareBook(const QString& fileName, QString& password, QWidget* parent) {
    const import::OfferResult offer =
        import::offerConversion(fileName, password, parent, StoreBookPassword);
    if (offer == import::OfferResult::Converted)
        return true;
    if (offer != import::OfferResult::NotJet)
        return false;
    return bookpassword::obtain(fileName, password, parent);
}

const QColor treeGrey(232, 232, 232);

// The window's fixed sizes (status panels, tool buttons) were laid out for
// "MS Sans Serif" 8 pt, a narrow face. Where it is missing, prefer the
// narrowest look-alikes before the system's wide default sans.
void useNarrowFontsForMsSansSerif() {
    const QString family = QStringLiteral("MS Sans Serif");
    if (!QFont::substitutes(family).isEmpty())
        return;
    QFont::insertSubstitutions(family,
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
}

// A tool bar with edge lines on all four sides, which set it off from the
// editor it lies against.
class EdgedToolBar : public QToolBar {
public:
    using QToolBar::QToolBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolBar::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(NoBook::Report, parent) {}

TForm1::TForm1(NoBook noBook, QWidget* parent)
    : QMainWindow(parent), m_noBook(noBook), m_startPageAllowed(noBook == NoBook::StartPage) {
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" S a r m a l k e n t   2 . 3"));
    useNarrowFontsForMsSansSerif();
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setMinimumSize(665, 400);
    resize(815, 481);
    move(185, 203);

    // The program started with no book named and none in its folder opens
    // none: it shows the start page.
    const bool bookToOpen =
        m_noBook == NoBook::Report || BookGivenOnCommandLine() || QFileInfo::exists(BookFileName());
    Table1 = new data::BookTable(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    BookController::beginOpening(Table1, bookToOpen && !isOldBook(BookFileName()));
    DataSource1 = new data::DataSource(Table1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // Nothing to edit until a page node is selected (an empty book has none).
    DataSource1->setEnabled(false);

    {
        const platform::PictureCache pictures;
        createPanels();
        createStatusBar();
        // The subsystems make their commands before the tool bars and the
        // menus show them.
        m_book = new BookController(Table1, DataSource1, TreeView1, Yazi, this, this);
        DataSetEdit1 = m_book->editCommand();
        DataSetPost1 = m_book->postCommand();
        m_book->setPreparation(&prepareBook);
        addCommands(m_book);
        addCommands(new PrintController(Yazi, this));
        addCommands(new bookexport::ExportController(Table1, this));
        addCommands(new SettingsController(this));
        auto* bookSearch = new search::SearchController(
            Table1, [this](data::Bookmark page) { return m_book->openPage(page); }, Yazi, this,
            this);
        connect(m_book, &BookController::bookChanged, bookSearch,
                platform::guarded(bookSearch, &search::SearchController::bookChanged));
        addCommands(bookSearch);
        createToolBar1();
        m_about = new AboutController(Label34, ToolBar1, this);
        addCommands(m_about);
        createToolBar2();
        createEditorControllers();
        addCommands(new HistoryController(Table1, this));
        createMenus();
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    if (auto* app = platform::Application::instance())
        connect(app, &platform::Application::idle, this, &TForm1::UpdateActions);

    if (m_noBook == NoBook::StartPage) {
        m_instance = new platform::BookInstance(this);
        connect(m_instance, &platform::BookInstance::activationRequested, this, [this] {
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
        });
    }
    connect(m_book, &BookController::bookChanged, this,
            platform::guarded(this, &TForm1::bookChanged));
    // The drafts of the page being edited follow the book shown; a draft is
    // restored on the page a click in the tree would show.
    auto* drafts = new DraftController(
        Table1, Yazi,
        [this](data::Bookmark page) {
            if (QTreeWidgetItem* node = TreeView1->nodeOf(page)) {
                if (node->parent())
                    node->parent()->setExpanded(true);
                TreeView1->setCurrentItem(node);
                TreeView1->scrollToItem(node);
            }
        },
        this);
    connect(m_book, &BookController::bookChanged, drafts,
            platform::guarded(drafts, &DraftController::bookChanged));
    // A draft whose page went to the deleted pages comes back with the page.
    if (auto* history = findChild<HistoryController*>())
        drafts->setRestoreDeleted([history](qint64 id) { return history->restoreDeleted(id); });
    m_book->setQuietOpening(m_noBook == NoBook::StartPage);
    if (bookToOpen)
        m_book->open();
    else
        bookChanged();
    m_book->setQuietOpening(false);
    // Also when no page could be loaded, the undo commands start in step
    // with the editor.
    m_format->updateUndoCommands();
    UpdateActions();
    createBookLock();
}

// The editor's controllers go first: while the window's parts are taken
// down, the table and the editor still report changes, and a controller would
// show them in a window that is no longer whole.
TForm1::~TForm1() {
    m_format = nullptr;
    m_spell = nullptr;
    qDeleteAll(std::exchange(m_editorControllers, {}));
}

void TForm1::openBookEarly() {
    if (!isOldBook(BookFileName()))
        BookController::openEarly();
}

void TForm1::addCommands(const QObject* controller) {
    for (QAction* action : controller->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        m_commands.insert(action->objectName(), action);
}

QAction* TForm1::command(const char* name) const {
    QAction* action = m_commands.value(QLatin1String(name));
    return action ? action : findChild<QAction*>(QLatin1String(name));
}

void TForm1::createPanels() {
    auto* central = new QWidget(this);
    auto* centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(true);
    centralLayout->addWidget(Splitter1);
    m_central = central;
    m_startPage = new StartPage(central);
    m_startPage->hide();
    centralLayout->addWidget(m_startPage);
    using platform::guarded;
    connect(m_startPage, &StartPage::openRequested, this, guarded(this, &TForm1::KitapAc1Click));
    connect(m_startPage, &StartPage::newRequested, this, guarded(this, &TForm1::YeniKitap1Click));
    connect(m_startPage, &StartPage::guideRequested, this, guarded(this, &TForm1::Kilavuz1Click));
    connect(m_startPage, &StartPage::bookChosen, this, guarded(this, &TForm1::openRecentBook));

    Panel2 = new QFrame(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Any width the splitter is dragged to holds, down to the collapse rule
    // below, whatever the tree would like as its least width.
    Panel2->setMinimumWidth(1);
    auto* left = new QVBoxLayout(Panel2);
    left->setContentsMargins(4, 4, 4, 4);
    left->setSpacing(0);

    auto* panel1 = new QFrame(Panel2);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(17);
    panel1->setFrameShape(QFrame::Panel);
    panel1->setFrameShadow(QFrame::Sunken);
    panel1->setAutoFillBackground(true);
    QPalette pal = panel1->palette();
    pal.setColor(QPalette::Window, treeGrey);
    panel1->setPalette(pal);
    auto* label1 = new QLabel(QStringLiteral("K     O     N     U     L     A     R"), panel1);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setEnabled(false);
    label1->move(7, 1);
    left->addWidget(panel1);

    auto* panel4 = new QFrame(Panel2);
    panel4->setObjectName(QStringLiteral("Panel4"));
    panel4->setFixedHeight(4);
    left->addWidget(panel4);

    TreeView1 = new TopicTree(Panel2);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setIndentation(19);
    QPalette treePal = TreeView1->palette();
    treePal.setColor(QPalette::Base, treeGrey);
    TreeView1->setPalette(treePal);
    left->addWidget(TreeView1);

    Panel3 = new QFrame(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    m_panel3Layout = new QVBoxLayout(Panel3);
    m_panel3Layout->setContentsMargins(4, 4, 4, 4);
    m_panel3Layout->setSpacing(0);

    Yazi = new bound::DBRichEdit(Panel3);
    Yazi->setObjectName(QStringLiteral("Yazi"));
    Yazi->setDataSource(DataSource1);
    m_panel3Layout->addWidget(Yazi);

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel3);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({193, 600});
    // The hint belongs to the bar between the panels, not to the panels the
    // splitter holds.
    QSplitterHandle* handle = Splitter1->handle(1);
    handle->setObjectName(QStringLiteral("Splitter1Handle"));
    platform::setHint(handle, QStringLiteral("Pencere boyutlarını ayarla"));
    handle->setAccessibleName(handle->toolTip());
    // Dragging the tree panel to 30 pixels or less collapses it.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos, int) {
        if (pos > 0 && pos <= 30)
            Splitter1->setSizes({0, Splitter1->width()});
    });

    setCentralWidget(central);
}

void TForm1::createToolBar1() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    auto button = [this](const char* name, const QString& caption, int image, const QString& hint) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        if (image >= 0)
            b->setIcon(picture(image));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumSize(46, 36);
        if (!hint.isEmpty())
            platform::setHint(b, hint);
        ToolBar1->addWidget(b);
        return b;
    };
    auto* btnYeni = button("BtnYeni", QStringLiteral("Yeni"), 0,
                           QStringLiteral("Yeni konu (Ctrl+N)|Yeni kayıt ekle"));
    platform::bindButton(btnYeni, command("Yeni1"));
    auto* btnSil =
        button("BtnSil", QStringLiteral("Sil"), 1, QStringLiteral("Sil |Aktif kaydı sil"));
    platform::bindButton(btnSil, command("Sil1"));
    BtnDuzen = button("BtnDuzen", QStringLiteral("Düzenle"), 2,
                      QStringLiteral("Düzenle |Aktif kaydı düzenle"));
    platform::bindButton(BtnDuzen, DataSetEdit1);
    BtnKaydet = button("BtnKaydet", QStringLiteral("Kaydet"), 3,
                       QStringLiteral("Kaydet |Değişiklikleri kaydet"));
    platform::bindButton(BtnKaydet, DataSetPost1);
    ToolBar1->addSeparator();
    auto* btnBul = button("BtnBul", QStringLiteral("Bul"), 24,
                          QStringLiteral("Sözcük Bul (Ctrl+F)|Metin içerisinde ara"));
    btnBul->setEnabled(false);
    auto* btnKitapAra =
        button("BtnKitapAra", QStringLiteral("Ara"), 24,
               QStringLiteral("Kitapta Ara (Ctrl+Shift+F)|Kitabın bütün sayfalarında ara"));
    platform::bindButton(btnKitapAra, command("KitapAra1"));
    ToolBar1->addSeparator();
    auto* btnPrint =
        button("BtnPrint", QStringLiteral("Yazdır"), 4,
               QStringLiteral("Yazdır (Ctlr+P)|Aktif konu yazıcı önizleme penceresini aç"));
    platform::bindButton(btnPrint, command("Yazdir1"));
    ToolBar1->addSeparator();
    auto* btnAyar = button("BtnAyar", QStringLiteral("Ayar"), 5,
                           QStringLiteral("Ayarlar |Görünüm ve başlangıç ayarları"));
    platform::bindButton(btnAyar, command("GenelAyarlar1"));
    ToolBar1->addSeparator();
    auto* exitButton = button("ToolButton4", QStringLiteral("Çıkış"), 9, QString());
    connect(exitButton, &QToolButton::clicked, this, &TForm1::Kapat1Click);

    Label34 = new LinkLabel(QStringLiteral("Sarmalkent Forum"), ToolBar1);
    Label34->setObjectName(QStringLiteral("Label34"));
    Label34->setAlignment(Qt::AlignCenter);
    Label34->setFixedSize(155, 36);
    platform::setHint(Label34, QStringLiteral("Paylaşım Platformu"));
    ToolBar1->addWidget(Label34);
}

void TForm1::createToolBar2() {
    ToolBar2 = new EdgedToolBar(Panel3);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setFixedHeight(25);
    platform::setHint(ToolBar2, QStringLiteral("Buton ayarlarını \"Ayarlar\" menüsünden yapın"));
    // Packed tight, as the bar was drawn: all eighteen controls fit beside a
    // widened tree at the window's restored width.
    ToolBar2->layout()->setSpacing(0);
    ToolBar2->layout()->setContentsMargins(1, 1, 1, 1);
    m_panel3Layout->addWidget(ToolBar2);
}

// The controllers of the page editor's subsystems. The formatting one fills
// the formatting bar; the main tool bar's "Bul" button is a second face of
// the find command.
void TForm1::createEditorControllers() {
    m_format = new FormatController(Yazi, ToolBar2, this, DataSource1, this);
    Edit1 = m_format->sizeBox();
    m_editorControllers = {
        m_format, new FindController(Yazi, this), new ParagraphController(Yazi, this),
        new InsertController(Yazi, Table1, this), new PageInfoController(Yazi, StatusBar1, this)};
    m_spell = new spell::SpellController(Yazi, this);
    m_editorControllers.append(m_spell);
    connect(m_format, &FormatController::popupAboutToShow, m_spell,
            platform::guarded(m_spell, &spell::SpellController::fillPopup));
    for (const QObject* controller : std::as_const(m_editorControllers))
        addCommands(controller);
    if (auto* button = findChild<QToolButton*>(QStringLiteral("BtnBul")))
        platform::bindButton(button, command("Bul1"));
}

void TForm1::createStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    const int widths[4] = {162, 100, 350, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft,
                                     Qt::AlignRight};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(aligns[i] | Qt::AlignVCenter);
        // The record counter never hides its figures: with a wide font or a
        // big book its panels grow past their designed widths. The hint
        // panel keeps its width so that hints do not shift the clock.
        if (i == 2)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(panel, i == 3 ? 1 : 0);
        m_panels[i] = panel;
    }
    m_panels[2]->setText(QStringLiteral("  E - K İ T A P"));
    setStatusBar(StatusBar1);
}

namespace {

// One row of a menu: a command, or a separator when name is null. A row
// with a name only ({"Bul1"}) is a command a controller made.
struct MenuItemEntry {
    const char* name = nullptr;
    const char* caption = nullptr;
    QKeySequence key{};
    int picture = -1;
    const char* status = nullptr;
};

struct MenuSpec {
    const char* name;
    const char* caption; // with the letter that opens it by Alt
    QList<MenuItemEntry> items;
};

const MenuItemEntry separator{};

QList<MenuSpec> mainMenuSpec() {
    return {
        {"Dosya1",
         "&Dosya",
         {
             {"Yeni1"},
             {"Sil1"},
             {"Kaydet1"},
             separator,
             {"SayfaGecmisi1"},
             {"Silinenler1"},
             {"GecmisiTemizle1"},
             separator,
             {"YeniKitap1", "Yeni Kitap ...", {}, -1, "Yeni, boş bir kitap oluştur"},
             {"KitapAc1", "Kitap Aç ...", {}, -1, "Bir kitap dosyası aç"},
             {"SonKitaplar1", "Son Kitaplar", {}, -1, "Son açılan kitaplar"},
             {"KitabiKapat1", "Kitabı Kapat", {}, -1, "Açık kitabı kapat"},
             separator,
             {"DisaAktar1"},
             separator,
             {"Kapat1", "Kapat", QKeySequence(Qt::Key_Escape), -1, "Programı kapat"},
         }},
        {"Dzen1",
         "Dü&zen",
         {
             {"Geri1"},
             {"Ileri1"},
             separator,
             {"Kes1"},
             {"Kopyala1"},
             {"Yapistir1"},
             {"TumunuSec1"},
             separator,
             {"Bul1"},
             {"SonrakiniBul1"},
             {"BulDegistir1"},
             {"KitapAra1"},
             separator,
             {"ResimOzellikleri1"},
             separator,
             {"SayfaBilgisi1"},
             separator,
             {"YazimDenetimi1"},
         }},
        {"Ekle1",
         "&Ekle",
         {
             {"MetinEkle1"},
             separator,
             {"Resim1"},
             {"Obje1"},
         }},
        {"Araubuklar1",
         "&Görünüm",
         {
             {"AracCubugu1", "Araç Çubuğu", {}, -1, "\"Araç Çubuğu\" nu göster/gizle"},
             {"Bicimlendirme1",
              "Biçimlendirme",
              {},
              -1,
              "\"Biçimlendirme Araç Çubuğu\" nu göster/gizle"},
             separator,
             {"DurumCubugu1", "Durum Çubuğu", {}, -1, "\"Durum Çubuğu\" nu göster/gizle"},
             separator,
             {"GenelAyarlar1"},
         }},
        {"Biim1",
         "&Paragraf",
         {
             {"SolaHizala1"},
             {"Ortala1"},
             {"SagaHizala1"},
             separator,
             {"Paragraf1"},
         }},
        {"Rapor1",
         "&Rapor",
         {
             {"Yazdir1"},
         }},
        {"Yardm1",
         "&Hakında",
         {
             {"Kilavuz1", "Kullanım Kılavuzu", QKeySequence(Qt::Key_F1), -1,
              "Kullanım kılavuzunu aç"},
             separator,
             {"Hakkinda1"},
         }},
    };
}

// An entry with a name only is a command that a subsystem's controller made:
// the menu shows that action. The others are made here.
QAction* addMenuItem(QMenu* menu, const MenuItemEntry& entry,
                     const QHash<QString, QAction*>& commands) {
    if (!entry.name) {
        menu->addSeparator();
        return nullptr;
    }
    if (!entry.caption) {
        QAction* command = commands.value(QLatin1String(entry.name));
        Q_ASSERT(command);
        menu->addAction(command);
        return command;
    }
    auto* action = menu->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QLatin1String(entry.name));
    if (entry.picture >= 0)
        action->setIcon(picture(entry.picture));
    action->setShortcut(entry.key);
    if (entry.status)
        platform::setHint(action, QString::fromUtf8(entry.status), false);
    return action;
}

} // namespace

void TForm1::createMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    for (const MenuSpec& entry : mainMenuSpec()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(entry.caption));
        menu->setObjectName(QLatin1String(entry.name));
        for (const MenuItemEntry& item : entry.items)
            addMenuItem(menu, item, m_commands);
    }
    auto action = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };

    Kapat1 = action("Kapat1");
    connect(Kapat1, &QAction::triggered, this, &TForm1::Kapat1Click);
    connect(action("KitapAc1"), &QAction::triggered, this,
            platform::guarded(this, &TForm1::KitapAc1Click));
    connect(action("YeniKitap1"), &QAction::triggered, this,
            platform::guarded(this, &TForm1::YeniKitap1Click));
    connect(action("KitabiKapat1"), &QAction::triggered, this,
            platform::guarded(this, &TForm1::KitabiKapat1Click));
    connect(action("Kilavuz1"), &QAction::triggered, this,
            platform::guarded(this, &TForm1::Kilavuz1Click));
    // "Son Kitaplar" is a menu of its own, filled from the recent list.
    QAction* recent = action("SonKitaplar1");
    m_recentMenu = new QMenu(QStringLiteral("Son Kitaplar"), this);
    m_recentMenu->setObjectName(QStringLiteral("SonKitaplar1"));
    recent->setMenu(m_recentMenu);
    connect(m_recentMenu, &QMenu::aboutToShow, this,
            platform::guarded(this, &TForm1::fillRecentMenu));
    fillRecentMenu();

    AracCubugu1 = action("AracCubugu1");
    Bicimlendirme1 = action("Bicimlendirme1");
    DurumCubugu1 = action("DurumCubugu1");
    for (QAction* toggle : {AracCubugu1, Bicimlendirme1, DurumCubugu1}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    // The handler sets the check mark itself, from the bar's new visibility.
    connect(AracCubugu1, &QAction::triggered, this, &TForm1::AracCubugu1Click);
    connect(Bicimlendirme1, &QAction::triggered, this, &TForm1::Bicimlendirme1Click);
    connect(DurumCubugu1, &QAction::triggered, this, &TForm1::DurumCubugu1Click);
}

QString TForm1::panelText(int index) const {
    return m_panels[index]->text();
}

void TForm1::setPanelText(int index, const QString& text) {
    m_panels[index]->setText(text);
}

void TForm1::Timer1Timer() {
    const QString date =
        QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy - dddd"));
    setPanelText(3, date + QStringLiteral("     "));
}

void TForm1::HintAc(const QString& statusText) {
    setPanelText(2, QStringLiteral("  ") + statusText);
}

// The toggles look at the bars' own switch, not at what is on screen, so that
// they also work while the window is hidden.
void TForm1::AracCubugu1Click() {
    ToolBar1->setVisible(!ToolBar1->isVisibleTo(this));
    AracCubugu1->setChecked(ToolBar1->isVisibleTo(this));
}

void TForm1::Bicimlendirme1Click() {
    ToolBar2->setVisible(!ToolBar2->isVisibleTo(this));
    Bicimlendirme1->setChecked(ToolBar2->isVisibleTo(this));
}

void TForm1::DurumCubugu1Click() {
    StatusBar1->setVisible(!StatusBar1->isVisibleTo(this));
    DurumCubugu1->setChecked(StatusBar1->isVisibleTo(this));
}

// The window's controls that have a read-only switch, in creation order.
// The editor's switch is the book's: the commands that would change the book
// or the page follow it.
void TForm1::SetReadOnly(bool value) {
    TreeView1->setReadOnly(value);
    Yazi->setReadOnly(value);
    Edit1->setReadOnly(value);
    applyBookLock();
}

// The commands that change the book or the page. The menu items go in one
// group, which keeps them disabled while the book is read-only whatever
// their own enabling says; the tool buttons of the formatting bar that
// follow the editor's state take their menu twin's.
void TForm1::createBookLock() {
    m_pageCommands = new QActionGroup(this);
    m_pageCommands->setObjectName(QStringLiteral("PageCommands"));
    m_pageCommands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    const char* const actions[] = {"Yeni1",       "Sil1",      "DataSetEdit1", "MetinEkle1",
                                   "Resim1",      "Obje1",     "Geri1",        "Ileri1",
                                   "Kes1",        "Yapistir1", "BulDegistir1", "ResimOzellikleri1",
                                   "SolaHizala1", "Ortala1",   "SagaHizala1",  "Paragraf1"};
    for (const char* name : actions) {
        QAction* action = command(name);
        // Each keeps the enabling it has now.
        const bool enabled = action->isEnabled();
        m_pageCommands->addAction(action);
        action->setEnabled(enabled);
    }
    // The commands that need a book at all, off while the start page shows.
    m_readCommands = new QActionGroup(this);
    m_readCommands->setObjectName(QStringLiteral("BookCommands"));
    m_readCommands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const char* name :
         {"Yazdir1", "Bul1", "SonrakiniBul1", "Kopyala1", "TumunuSec1", "KitabiKapat1", "KitapAra1",
          "DisaAktar1", "SayfaGecmisi1", "Silinenler1", "GecmisiTemizle1"}) {
        QAction* action = command(name);
        const bool enabled = action->isEnabled();
        m_readCommands->addAction(action);
        action->setEnabled(enabled);
    }
    m_pageControls = {findChild<QToolButton*>(QStringLiteral("BtnYeni")),
                      findChild<QToolButton*>(QStringLiteral("BtnSil"))};
    m_pageControls += m_format->lockableControls();
    applyBookLock();
}

void TForm1::applyBookLock() {
    if (!m_pageCommands)
        return;
    const bool noBook = startPageShown();
    const bool locked = Yazi->isReadOnly() || noBook;
    m_pageCommands->setEnabled(!locked);
    if (m_readCommands)
        m_readCommands->setEnabled(!noBook);
    for (QWidget* control : std::as_const(m_pageControls))
        control->setEnabled(!locked);
    BtnDuzen->setEnabled(DataSetEdit1->isEnabled());
}

bool TForm1::isToolBar1Left() const {
    return toolBarArea(ToolBar1) == Qt::LeftToolBarArea;
}

void TForm1::setToolBar1Left(bool left) {
    const Qt::ToolBarArea area = left ? Qt::LeftToolBarArea : Qt::TopToolBarArea;
    if (toolBarArea(ToolBar1) == area)
        return;
    const bool shown = ToolBar1->isVisibleTo(this);
    addToolBar(area, ToolBar1);
    ToolBar1->setVisible(shown);
}

bool TForm1::isToolBar2Top() const {
    return m_panel3Layout->indexOf(ToolBar2) == 0;
}

void TForm1::setToolBar2Top(bool top) {
    if (isToolBar2Top() == top)
        return;
    m_panel3Layout->removeWidget(ToolBar2);
    m_panel3Layout->insertWidget(top ? 0 : -1, ToolBar2);
}

bool TForm1::isReadOnly() const {
    return Yazi->isReadOnly();
}

void TForm1::UpdateActions() {
    m_book->UpdateActions();
}

void TForm1::FocusEditor() {
    if (startPageShown() && isVisible()) {
        QWidget* focus = focusWidget();
        if (!focus || !m_startPage->isAncestorOf(focus))
            m_startPage->focusFirst();
        return;
    }
    if (Yazi->isVisible() && Yazi->isEnabled() && isVisible())
        Yazi->setFocus();
}

void TForm1::Kapat1Click() {
    close();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    updateTitle();
    FormShow();
    QTimer::singleShot(0, m_book, &BookController::startLayoutUpgrade);
}

void TForm1::FormShow() {
    // The view settings are applied here, before the hints: until then no
    // hint reaches the status bar.
    LoadViewSettings();
    applyBookLock();
    if (auto* app = platform::Application::instance())
        connect(app, &platform::Application::hintChanged, this, &TForm1::HintAc,
                Qt::UniqueConnection);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_format)
        platform::runGuarded([this] { m_format->FormResize(); });
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm1::FormActivate() {
    FocusEditor();
}

bool TForm1::event(QEvent* event) {
    // Status texts reach panel 2 through the application's hint event; the
    // window's own status-tip handling would hide the panels.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (m_skipCloseHandling) {
        event->accept();
        return;
    }
    // An error raised by the close handling is reported and keeps the
    // window open.
    bool closing = false;
    platform::runGuarded([this, &closing] {
        SaveViewSettings();
        closing = m_book->askToSave();
    });
    if (closing)
        event->accept();
    else
        event->ignore();
}
