/*
 * Builds the Insert Object dialog in code and turns the state of its controls into an
 * InsertObjectChoice. The controls are the only state: choice() reads them afresh each time, for
 * the result sentence, for the checks on OK and for the caller. Each change of a control leads to
 * showResult(), directly or through modeChanged(), so the sentence follows the input. accept()
 * lets a new object through at once but checks a file first, and keeps the dialog open when the
 * file cannot be used.
 */
#include "editor/objectdialog.h"

#include "platform/filedialog.h"
#include "platform/messagedlg.h"
#include "richedit/embeddedobject.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget it was given, so that creating, naming and storing a control fit in one
// expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TInsertObjectDialog::TInsertObjectDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ObjeEkle"));
    setWindowTitle(QStringLiteral("Obje Ekle"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    RbYeni = named(new QRadioButton(QStringLiteral("&Yeni oluştur"), this), "RbYeni");
    RbDosya = named(new QRadioButton(QStringLiteral("&Dosyadan oluştur"), this), "RbDosya");
    // This is set before the signals are connected, so it does not reach modeChanged(); the
    // constructor calls that itself at the end.
    RbYeni->setChecked(true);
    auto* modes = new QVBoxLayout;
    modes->addWidget(RbYeni);
    modes->addWidget(RbDosya);
    modes->addStretch();

    // The kinds of new objects.
    auto* newPage = new QWidget;
    auto* typeLabel = new QLabel(QStringLiteral("Nesne &türü:"), newPage);
    ListTur = named(new QListWidget(newPage), "ListTur");
    // The rows are added in the order of objectTemplates(), without sorting, because choice()
    // hands the row number on as the index of the template.
    for (const richedit::ObjectTemplate& t : richedit::objectTemplates())
        ListTur->addItem(t.typeName);
    // One kind is selected from the start, so OK works without a click in the list.
    ListTur->setCurrentRow(0);
    ListTur->setMinimumSize(220, 110);
    typeLabel->setBuddy(ListTur);
    auto* newLayout = new QVBoxLayout(newPage);
    newLayout->setContentsMargins(0, 0, 0, 0);
    newLayout->addWidget(typeLabel);
    newLayout->addWidget(ListTur);

    // The file an object is made from.
    auto* filePage = new QWidget;
    m_fileLabel = new QLabel(QStringLiteral("D&osya:"), filePage);
    EdtDosya = named(new QLineEdit(filePage), "EdtDosya");
    m_fileLabel->setBuddy(EdtDosya);
    BtnGozat = named(new QPushButton(QStringLiteral("&Gözat..."), filePage), "BtnGozat");
    ChkBagla = named(new QCheckBox(QStringLiteral("&Bağla"), filePage), "ChkBagla");
    auto* fileLayout = new QGridLayout(filePage);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(m_fileLabel, 0, 0, 1, 2);
    fileLayout->addWidget(EdtDosya, 1, 0, 1, 2);
    fileLayout->addWidget(BtnGozat, 2, 0);
    fileLayout->addWidget(ChkBagla, 2, 1, Qt::AlignRight);
    fileLayout->setRowStretch(3, 1);

    m_pages = new QStackedWidget(this);
    // The order of the pages matters: modeChanged() shows index 0 for a new object and index 1 for
    // a file.
    m_pages->addWidget(newPage);
    m_pages->addWidget(filePage);

    BtnTamam = named(new QPushButton(QStringLiteral("TAMAM"), this), "BtnTamam");
    BtnIptal = named(new QPushButton(QStringLiteral("İptal"), this), "BtnIptal");
    BtnTamam->setDefault(true);
    ChkSimge = named(new QCheckBox(QStringLiteral("&Simge olarak göster"), this), "ChkSimge");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtnTamam);
    buttons->addWidget(BtnIptal);
    buttons->addStretch();
    buttons->addWidget(ChkSimge);

    auto* result = named(new QGroupBox(QStringLiteral("Sonuç"), this), "GrpSonuc");
    LblSonuc = named(new QLabel(result), "LblSonuc");
    LblSonuc->setWordWrap(true);
    // Room for two lines is kept from the start, so the dialog need not grow when a longer
    // sentence wraps.
    LblSonuc->setMinimumHeight(2 * fontMetrics().lineSpacing());
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(LblSonuc);

    auto* top = new QHBoxLayout;
    top->addLayout(modes);
    top->addWidget(m_pages, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(result);
    setMinimumWidth(520);

    m_fileDialog = new QFileDialog(this);
    m_fileDialog->setObjectName(QStringLiteral("ObjeDosyaDialog"));
    m_fileDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_fileDialog->setFileMode(QFileDialog::ExistingFile);
    m_fileDialog->setWindowTitle(QStringLiteral("Gözat"));
    platform::setWindowsFilter(m_fileDialog, QStringLiteral("Tüm Dosyalar (*.*)|*"));

    // The two radio buttons share a parent and so exclude each other: RbYeni toggles whichever of
    // them is clicked, and one connection covers both directions.
    connect(RbYeni, &QRadioButton::toggled, this, &TInsertObjectDialog::modeChanged);
    connect(ListTur, &QListWidget::currentRowChanged, this, &TInsertObjectDialog::showResult);
    connect(ListTur, &QListWidget::itemDoubleClicked, this, &TInsertObjectDialog::accept);
    connect(EdtDosya, &QLineEdit::textChanged, this, &TInsertObjectDialog::showResult);
    connect(ChkBagla, &QCheckBox::toggled, this, &TInsertObjectDialog::showResult);
    connect(ChkSimge, &QCheckBox::toggled, this, &TInsertObjectDialog::showResult);
    connect(BtnGozat, &QPushButton::clicked, this, &TInsertObjectDialog::browse);
    // accept() is virtual, so OK, a double click in the list and the Enter key all pass through
    // the checks in this class.
    connect(BtnTamam, &QPushButton::clicked, this, &TInsertObjectDialog::accept);
    connect(BtnIptal, &QPushButton::clicked, this, &TInsertObjectDialog::reject);
    // Brings the page and the result sentence into line with the initial state, once all the
    // controls exist.
    modeChanged();
}

InsertObjectChoice TInsertObjectDialog::choice() const {
    InsertObjectChoice c;
    c.fromFile = RbDosya->isChecked();
    // A list without a current row reports -1, which becomes index 0 here.
    c.templateIndex = qMax(0, ListTur->currentRow());
    c.fileName = EdtDosya->text().trimmed();
    // A relative name is resolved against the current folder. An empty one is left empty, because
    // accept() tests for that to ask for a name.
    if (!c.fileName.isEmpty())
        c.fileName = QFileInfo(c.fileName).absoluteFilePath();
    // The link box keeps its tick while the other page is shown, so it counts only in file mode.
    c.link = c.fromFile && ChkBagla->isChecked();
    c.asIcon = ChkSimge->isChecked();
    return c;
}

void TInsertObjectDialog::modeChanged() {
    const bool fromFile = RbDosya->isChecked();
    m_pages->setCurrentIndex(fromFile ? 1 : 0);
    showResult();
}

// The standard dialog's way: one sentence on what OK will do.
void TInsertObjectDialog::showResult() {
    const InsertObjectChoice c = choice();
    QString text;
    if (!c.fromFile) {
        const auto templates = richedit::objectTemplates();
        // An index beyond the list gives a default template here instead of failing, as happens
        // when there are no templates at all.
        const QString type = templates.value(c.templateIndex).typeName;
        text = QStringLiteral("Sayfaya yeni bir %1 nesnesi ekler.").arg(type);
    } else if (c.link) {
        text =
            QStringLiteral("Sayfaya dosyanın bir resmini ekler; resim dosyaya bağlıdır, dosyadaki "
                           "değişiklikler sayfaya aktarılabilir.");
    } else {
        text = QStringLiteral("Dosyanın içeriğini nesne olarak sayfaya ekler; nesne dosyayı "
                              "oluşturan programla açılabilir.");
    }
    text += c.asIcon ? QStringLiteral(" Nesne bir simge olarak gösterilir.")
                     : QStringLiteral(" Nesnenin içeriği gösterilir.");
    LblSonuc->setText(text);
}

void TInsertObjectDialog::browse() {
    const QString current = EdtDosya->text().trimmed();
    // The file dialog starts from the name already typed, if there is one.
    if (!current.isEmpty())
        m_fileDialog->selectFile(current);
    const QString fileName = platform::runFileDialog(m_fileDialog);
    // Cancelling gives an empty name and leaves the field alone. Setting the text emits
    // textChanged, which refreshes the result sentence.
    if (!fileName.isEmpty())
        EdtDosya->setText(QDir::toNativeSeparators(fileName));
}

void TInsertObjectDialog::accept() {
    const InsertObjectChoice c = choice();
    if (c.fromFile) {
        const QFileInfo file(c.fileName);
        QString problem;
        // The tests run from the general to the particular and the first that fails gives the
        // message: a missing file is reported as not found, not as unreadable. A file of exactly
        // maxObjectFileSize still passes.
        if (c.fileName.isEmpty())
            problem =
                QStringLiteral("Nesnenin yapılacağı dosyanın adını yazın ya da Gözat ile seçin.");
        else if (!file.isFile())
            problem =
                QStringLiteral("Dosya bulunamadı:\n%1").arg(QDir::toNativeSeparators(c.fileName));
        else if (!file.isReadable())
            problem =
                QStringLiteral("Dosya okunamıyor:\n%1").arg(QDir::toNativeSeparators(c.fileName));
        else if (file.size() > richedit::maxObjectFileSize)
            problem = QStringLiteral("Dosya nesne olarak eklenemeyecek kadar büyük:\n%1")
                          .arg(QDir::toNativeSeparators(c.fileName));
        if (!problem.isEmpty()) {
            platform::messageDlg(problem, platform::MsgDlgType::Warning, platform::mbOK);
            EdtDosya->setFocus();
            // Returning without QDialog::accept() keeps the dialog open, with the focus on the
            // name to be corrected.
            return;
        }
    }
    QDialog::accept();
}
