#include "app/kitap.h"

#include "app/resources.h"

#include "book/topictree.h"
#include "data/datasource.h"
#include "data/dbrichedit.h"
#include "platform/application.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon picture(int index) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(index)); }

const QColor treeGrey(232, 232, 232);

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" S a r m a l k e n t   2 . 3"));
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setMinimumSize(665, 400);
    resize(815, 481);
    move(185, 203);

    Table1 = new data::BookTable(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    DataSource1 = new data::DataSource(Table1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    createActions();
    createPanels();
    createToolBar1();
    createToolBar2();
    createStatusBar();
    createMenus();

    connect(Table1, &data::BookTable::afterInsert, this, &TForm1::Table1AfterInsert);
    connect(Table1, &data::BookTable::beforeEdit, this, &TForm1::Table1BeforeEdit);
    connect(Table1, &data::BookTable::afterPost, this, &TForm1::Table1AfterPost);
    connect(Table1, &data::BookTable::beforeDelete, this, &TForm1::Table1BeforeDelete);
    connect(Table1, &data::BookTable::afterDelete, this, &TForm1::Table1AfterDelete);
    connect(Table1, &data::BookTable::afterScroll, this, &TForm1::Table1AfterScroll);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TreeView1Change(current); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    if (auto* app = platform::Application::instance())
        connect(app, &platform::Application::idle, this, &TForm1::UpdateActions);

    openBook();
    fillTree();
    UpdateActions();
}

TForm1::~TForm1() = default;

void TForm1::createActions() {
    DataSetEdit1 = new QAction(picture(2), QStringLiteral("Düzenle"), this);
    DataSetEdit1->setObjectName(QStringLiteral("DataSetEdit1"));
    connect(DataSetEdit1, &QAction::triggered, this, [this] { Table1->edit(); });
    DataSetPost1 = new QAction(picture(3), QStringLiteral("Kaydet"), this);
    DataSetPost1->setObjectName(QStringLiteral("DataSetPost1"));
    connect(DataSetPost1, &QAction::triggered, this, [this] { Table1->post(); });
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
    platform::setHint(Splitter1, QStringLiteral("Pencere boyutlarını ayarla"));
    centralLayout->addWidget(Splitter1);

    Panel2 = new QFrame(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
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

    Yazi = new data::DBRichEdit(Panel3);
    Yazi->setObjectName(QStringLiteral("Yazi"));
    Yazi->setDataSource(DataSource1);
    m_panel3Layout->addWidget(Yazi);

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel3);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({193, 600});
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

    auto button = [this](const char* name, const QString& caption, int image,
                         const QString& hint) {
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
    connect(btnYeni, &QToolButton::clicked, this, &TForm1::BtnYeniClick);
    auto* btnSil = button("BtnSil", QStringLiteral("Sil"), 1, QStringLiteral("Sil |Aktif kaydı sil"));
    connect(btnSil, &QToolButton::clicked, this, &TForm1::BtnSilClick);
    BtnDuzen = button("BtnDuzen", QStringLiteral("Düzenle"), 2,
                      QStringLiteral("Düzenle |Aktif kaydı düzenle"));
    connect(BtnDuzen, &QToolButton::clicked, DataSetEdit1, &QAction::trigger);
    BtnKaydet = button("BtnKaydet", QStringLiteral("Kaydet"), 3,
                       QStringLiteral("Kaydet |Değişiklikleri kaydet"));
    connect(BtnKaydet, &QToolButton::clicked, DataSetPost1, &QAction::trigger);
    ToolBar1->addSeparator();
    auto* btnBul = button("BtnBul", QStringLiteral("Bul"), 24,
                          QStringLiteral("Sözcük Bul (Ctrl+F)|Metin içerisinde ara"));
    btnBul->setEnabled(false);
    ToolBar1->addSeparator();
    auto* btnPrint = button("BtnPrint", QStringLiteral("Yazdır"), 4,
                            QStringLiteral("Yazdır (Ctlr+P)|Aktif konu yazıcı önizleme penceresini aç"));
    btnPrint->setEnabled(false);
    ToolBar1->addSeparator();
    auto* btnAyar = button("BtnAyar", QStringLiteral("Ayar"), 5,
                           QStringLiteral("Ayarlar |Görünüm ve başlangıç ayarları"));
    btnAyar->setEnabled(false);
    ToolBar1->addSeparator();
    auto* exitButton = button("ToolButton4", QStringLiteral("Çıkış"), 9, QString());
    connect(exitButton, &QToolButton::clicked, this, &TForm1::Kapat1Click);
}

void TForm1::createToolBar2() {
    ToolBar2 = new QToolBar(Panel3);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setFixedHeight(25);
    platform::setHint(ToolBar2,
                      QStringLiteral("Buton ayarlarını \"Ayarlar\" menüsünden yapın"));
    m_panel3Layout->addWidget(ToolBar2);
}

void TForm1::createStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    const int widths[4] = {162, 100, 350, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(aligns[i] | Qt::AlignVCenter);
        if (i < 3)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(panel, i == 3 ? 1 : 0);
        m_panels[i] = panel;
    }
    m_panels[2]->setText(QStringLiteral("  E - K İ T A P"));
    setStatusBar(StatusBar1);
}

void TForm1::createMenus() {
    auto item = [this](QMenu* menu, const char* name, const QString& caption, int image,
                       const QString& hint, const QKeySequence& key = {}) {
        auto* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (image >= 0)
            a->setIcon(picture(image));
        if (!key.isEmpty())
            a->setShortcut(key);
        if (!hint.isEmpty())
            platform::setHint(a, hint, false);
        return a;
    };
    auto menu = [this](const char* name, const QString& caption) {
        auto* m = menuBar()->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };

    QMenu* dosya = menu("Dosya1", QStringLiteral("Dosya"));
    connect(item(dosya, "Yeni1", QStringLiteral("Yeni ..."), 0, QStringLiteral("Yeni kayıt ekle"),
                 QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &TForm1::BtnYeniClick);
    connect(item(dosya, "Sil1", QStringLiteral("Sil"), 1, QStringLiteral("Aktif kaydı sil")),
            &QAction::triggered, this, &TForm1::BtnSilClick);
    auto* kaydet1 = item(dosya, "Kaydet1", QStringLiteral("Kaydet"), 3,
                         QStringLiteral("Değişiklikleri kaydet"), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(kaydet1, &QAction::triggered, DataSetPost1, &QAction::trigger);
    connect(DataSetPost1, &QAction::enabledChanged, kaydet1, &QAction::setEnabled);
    dosya->addSeparator();
    Kapat1 = item(dosya, "Kapat1", QStringLiteral("Kapat"), -1, QStringLiteral("Programı kapat"),
                  QKeySequence(Qt::Key_Escape));
    connect(Kapat1, &QAction::triggered, this, &TForm1::Kapat1Click);

    QMenu* gorunum = menu("Araubuklar1", QStringLiteral("Görünüm"));
    AracCubugu1 = item(gorunum, "AracCubugu1", QStringLiteral("Araç Çubuğu"), -1,
                       QStringLiteral("\"Araç Çubuğu\" nu göster/gizle"));
    Bicimlendirme1 = item(gorunum, "Bicimlendirme1", QStringLiteral("Biçimlendirme"), -1,
                          QStringLiteral("\"Biçimlendirme Araç Çubuğu\" nu göster/gizle"));
    gorunum->addSeparator();
    DurumCubugu1 = item(gorunum, "DurumCubugu1", QStringLiteral("Durum Çubuğu"), -1,
                        QStringLiteral("\"Durum Çubuğu\" nu göster/gizle"));
    for (QAction* toggle : {AracCubugu1, Bicimlendirme1, DurumCubugu1}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    // The handler sets the check mark itself, from the bar's new visibility.
    connect(AracCubugu1, &QAction::triggered, this, &TForm1::AracCubugu1Click);
    connect(Bicimlendirme1, &QAction::triggered, this, &TForm1::Bicimlendirme1Click);
    connect(DurumCubugu1, &QAction::triggered, this, &TForm1::DurumCubugu1Click);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    Yazi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Yazi, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(Yazi->viewport()->mapToGlobal(pos)); });
}

QString TForm1::panelText(int index) const { return m_panels[index]->text(); }

void TForm1::setPanelText(int index, const QString& text) { m_panels[index]->setText(text); }

void TForm1::Timer1Timer() {
    const QString date = QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy - dddd"));
    setPanelText(3, date + QStringLiteral("     "));
}

void TForm1::HintAc(const QString& statusText) {
    setPanelText(2, QStringLiteral("  ") + statusText);
}

void TForm1::AracCubugu1Click() {
    ToolBar1->setVisible(!ToolBar1->isVisible());
    AracCubugu1->setChecked(ToolBar1->isVisible());
}

void TForm1::Bicimlendirme1Click() {
    ToolBar2->setVisible(!ToolBar2->isVisible());
    Bicimlendirme1->setChecked(ToolBar2->isVisible());
}

void TForm1::DurumCubugu1Click() {
    StatusBar1->setVisible(!StatusBar1->isVisible());
    DurumCubugu1->setChecked(StatusBar1->isVisible());
}

void TForm1::SetReadOnly(bool value) {
    TreeView1->setReadOnly(value);
    Yazi->setReadOnly(value);
}

void TForm1::FocusEditor() {
    if (Yazi->isVisible() && Yazi->isEnabled() && isVisible())
        Yazi->setFocus();
}

void TForm1::Kapat1Click() { close(); }

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    FormShow();
}

void TForm1::FormShow() {
    if (auto* app = platform::Application::instance())
        connect(app, &platform::Application::hintChanged, this, &TForm1::HintAc,
                Qt::UniqueConnection);
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm1::FormActivate() { FocusEditor(); }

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
    // An error raised by the close handling keeps the window open.
    event->ignore();
    FormClose();
    event->accept();
}
