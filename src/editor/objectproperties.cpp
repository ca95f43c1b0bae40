/*
 * Builds a tabbed dialog about one picture or embedded object and lets the user change its shown
 * size, its view and its link. The constructor makes the three pages, fills them from the given
 * format and connects the signals last. The handlers then change m_object, the dialog's own copy,
 * and set m_changed, and showGeneral() writes the labels again when the bytes or the link have
 * changed. Nothing here touches the page: after the dialog closes, the caller reads the object,
 * the size and the request to open it.
 */
#include "editor/objectproperties.h"

#include "platform/messagedlg.h"
#include "richedit/picturefile.h"
#include "rtf/rtf.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so that it can be created, named and assigned in one
// expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Picks the largest fitting unit and keeps the exact count beside it. 1000 gives "1.000 bayt", and
// 1536 gives "1,5 KB (1.536 bayt)". Exactly 1024 bytes is already shown in KB and exactly 1048576
// in MB.
QString sizeText(qint64 bytes) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QString exact = QStringLiteral("%1 bayt").arg(turkish.toString(bytes));
    if (bytes < 1024)
        return exact;
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB (%2)").arg(turkish.toString(bytes / 1024.0, 'f', 1), exact);
    return QStringLiteral("%1 MB (%2)")
        .arg(turkish.toString(bytes / (1024.0 * 1024.0), 'f', 1), exact);
}

// The names compared are the RTF picture keywords without their backslash. Both bitmap keywords
// share one name, and an unknown or empty type falls through to plain "Resim".
QString pictureTypeName(const QString& type) {
    if (type == QLatin1String("pngblip"))
        return QStringLiteral("PNG resmi");
    if (type == QLatin1String("jpegblip"))
        return QStringLiteral("JPEG resmi");
    if (type == QLatin1String("emfblip"))
        return QStringLiteral("Gelişmiş meta dosyası (EMF)");
    if (type == QLatin1String("wmetafile"))
        return QStringLiteral("Windows meta dosyası (WMF)");
    if (type == QLatin1String("dibitmap") || type == QLatin1String("wbitmap"))
        return QStringLiteral("Bit eşlem (BMP)");
    if (type == QLatin1String("macpict"))
        return QStringLiteral("Macintosh resmi (PICT)");
    if (type == QLatin1String("pmmetafile"))
        return QStringLiteral("OS/2 meta dosyası");
    return QStringLiteral("Resim");
}

// The text can be selected so that a long path can be copied. Such a path also wraps, and the
// minimum width keeps the wrapped label from becoming a narrow column.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* l = named(new QLabel(parent), name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    l->setMinimumWidth(260);
    return l;
}

} // namespace

// m_object is empty for a plain picture and for another program's object, and the rest of the
// dialog takes its cases from that. The pages are made without a parent, as addTab() takes them
// over.
TObjectPropertiesDialog::TObjectPropertiesDialog(const QTextImageFormat& format, QWidget* parent)
    : QDialog(parent), m_format(format), m_object(richedit::objectOf(format)) {
    setObjectName(QStringLiteral("ResimOzellikleri"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Sayfalar = named(new QTabWidget(this), "Sayfalar");

    // General.
    auto* general = named(new QWidget, "SayfaGenel");
    LblTur = valueLabel(general, "LblTur");
    LblBoyut = valueLabel(general, "LblBoyut");
    LblKonum = valueLabel(general, "LblKonum");
    LblGorunenBoyut = valueLabel(general, "LblGorunenBoyut");
    BtnAc = named(new QPushButton(QStringLiteral("&Aç"), general), "BtnAc");
    BtnAc->setToolTip(QStringLiteral("Nesneyi masaüstünün bu tür dosyalar için programında açar"));
    auto* generalForm = new QFormLayout;
    generalForm->addRow(QStringLiteral("Tür:"), LblTur);
    generalForm->addRow(QStringLiteral("Boyut:"), LblBoyut);
    generalForm->addRow(QStringLiteral("Konum:"), LblKonum);
    generalForm->addRow(QStringLiteral("Sayfadaki boyutu:"), LblGorunenBoyut);
    // The size is rounded to whole pixels and kept within the range of the spin boxes, so
    // setValue() below does not alter it and sizeChanged() starts out false. A format without a
    // width gives 0, which becomes 1; the proportions can therefore be divided by either side.
    m_originalSize = QSize(qBound(1, qRound(format.width()), richedit::maxShownPictureSide),
                           qBound(1, qRound(format.height()), richedit::maxShownPictureSide));
    const auto sizeBox = [general](const char* name, int value) {
        auto* box = named(new QSpinBox(general), name);
        // The range has to come before the value: a new spin box ends at 99 and would cut a larger
        // size down to that.
        box->setRange(1, richedit::maxShownPictureSide);
        box->setSuffix(QStringLiteral(" piksel"));
        box->setValue(value);
        return box;
    };
    SbGenislik = sizeBox("SbGenislik", m_originalSize.width());
    SbYukseklik = sizeBox("SbYukseklik", m_originalSize.height());
    ChkOraniKoru = named(new QCheckBox(QStringLiteral("&Oranı koru"), general), "ChkOraniKoru");
    ChkOraniKoru->setChecked(true);
    generalForm->addRow(QStringLiteral("&Genişlik:"), SbGenislik);
    generalForm->addRow(QStringLiteral("&Yükseklik:"), SbYukseklik);
    generalForm->addRow(QString(), ChkOraniKoru);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addLayout(generalForm);
    generalLayout->addStretch();
    auto* openRow = new QHBoxLayout;
    openRow->addStretch();
    openRow->addWidget(BtnAc);
    generalLayout->addLayout(openRow);
    Sayfalar->addTab(general, QStringLiteral("Genel"));

    // View.
    auto* view = named(new QWidget, "SayfaGorunum");
    RbIcerik = named(new QRadioButton(QStringLiteral("İçeriği &göster"), view), "RbIcerik");
    RbSimge = named(new QRadioButton(QStringLiteral("&Simge olarak göster"), view), "RbSimge");
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addWidget(RbIcerik);
    viewLayout->addWidget(RbSimge);
    viewLayout->addStretch();
    Sayfalar->addTab(view, QStringLiteral("Görünüm"));

    // Link.
    auto* link = named(new QWidget, "SayfaBaglanti");
    LblKaynak = valueLabel(link, "LblKaynak");
    BtnGuncelle =
        named(new QPushButton(QStringLiteral("Şimdi &Güncelleştir"), link), "BtnGuncelle");
    BtnKaynagiAc = named(new QPushButton(QStringLiteral("&Kaynağı Aç"), link), "BtnKaynagiAc");
    BtnBaglantiyiKes =
        named(new QPushButton(QStringLiteral("&Bağlantıyı Kes"), link), "BtnBaglantiyiKes");
    auto* linkForm = new QFormLayout;
    linkForm->addRow(QStringLiteral("Kaynak:"), LblKaynak);
    linkForm->addRow(QStringLiteral("Güncelleştirme:"),
                     new QLabel(QStringLiteral("El ile (Şimdi Güncelleştir)"), link));
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addWidget(BtnGuncelle);
    linkButtons->addWidget(BtnKaynagiAc);
    linkButtons->addWidget(BtnBaglantiyiKes);
    auto* linkLayout = new QVBoxLayout(link);
    linkLayout->addLayout(linkForm);
    linkLayout->addStretch();
    linkLayout->addLayout(linkButtons);
    // The index is kept because the page is enabled, disabled and hidden by number, here and in
    // breakLink().
    m_linkPage = Sayfalar->addTab(link, QStringLiteral("Bağlantı"));

    BtnTamam = named(new QPushButton(QStringLiteral("TAMAM"), this), "BtnTamam");
    BtnIptal = named(new QPushButton(QStringLiteral("İptal"), this), "BtnIptal");
    BtnTamam->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnTamam);
    buttons->addWidget(BtnIptal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Sayfalar);
    layout->addLayout(buttons);
    setMinimumSize(440, 280);

    const bool own = m_object.has_value();
    if (own) {
        setWindowTitle(
            QStringLiteral("%1 Özellikleri").arg(richedit::objectTypeName(m_object->fileName())));
        // Both buttons are set before viewChanged() is connected, so showing the present view does
        // not count as a change.
        const bool content = !m_object->asIcon;
        RbIcerik->setChecked(content);
        RbSimge->setChecked(!content);
        // A kind whose content cannot be drawn is always an icon. A linked
        // object's bytes are not known until it is updated; its view can
        // change all the same when its kind can be drawn.
        const QString suffix = QFileInfo(m_object->fileName()).suffix().toLower();
        // The kind is told by the last suffix of the name alone, in lower case: "Liste.CSV" is
        // drawable, "liste.csv.zip" is not. The file itself is not looked at.
        const bool drawable = suffix == QLatin1String("txt") || suffix == QLatin1String("csv") ||
                              suffix == QLatin1String("svg");
        RbIcerik->setEnabled(drawable);
    } else {
        setWindowTitle(QStringLiteral("Resim Özellikleri"));
        // Page 1 is "Görünüm", the second one added. Without an object of our own there is no view
        // to choose and nothing to open.
        Sayfalar->setTabEnabled(1, false);
        BtnAc->setEnabled(false);
    }
    Sayfalar->setTabEnabled(m_linkPage, own && m_object->linked);
    Sayfalar->setTabVisible(m_linkPage, own && m_object->linked);
    showGeneral();

    // Connected only after all the starting values are in place, so that filling the boxes runs no
    // handler.
    connect(SbGenislik, &QSpinBox::valueChanged, this, &TObjectPropertiesDialog::widthChanged);
    connect(SbYukseklik, &QSpinBox::valueChanged, this, &TObjectPropertiesDialog::heightChanged);
    // One button is enough: the two exclude each other, so choosing either one toggles RbIcerik,
    // and viewChanged() runs once for each switch.
    connect(RbIcerik, &QRadioButton::toggled, this, &TObjectPropertiesDialog::viewChanged);
    connect(BtnGuncelle, &QPushButton::clicked, this, &TObjectPropertiesDialog::updateNow);
    connect(BtnBaglantiyiKes, &QPushButton::clicked, this, &TObjectPropertiesDialog::breakLink);
    connect(BtnKaynagiAc, &QPushButton::clicked, this, &TObjectPropertiesDialog::openObject);
    connect(BtnAc, &QPushButton::clicked, this, &TObjectPropertiesDialog::openObject);
    connect(BtnTamam, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnIptal, &QPushButton::clicked, this, &QDialog::reject);
}

// Tells three cases apart in a fixed order: our own object, another program's object, a plain
// picture. It reads m_object afresh, so it must be called again after the bytes or the link
// change.
void TObjectPropertiesDialog::showGeneral() {
    // m_format stays as it was given, so this is the size before any change made in the spin
    // boxes.
    LblGorunenBoyut->setText(QStringLiteral("%1 × %2 piksel")
                                 .arg(qRound(m_format.width()))
                                 .arg(qRound(m_format.height())));
    if (m_object) {
        LblTur->setText(QStringLiteral("%1 (%2)").arg(
            richedit::objectTypeName(m_object->fileName()), m_object->fileName()));
        if (m_object->linked) {
            const QFileInfo source(m_object->sourcePath);
            // For a linked object the size is that of the source on disk now, not of the bytes
            // held in m_object. A missing source, or a folder at that path, is reported as not
            // found.
            LblBoyut->setText(source.isFile() ? sizeText(source.size())
                                              : QStringLiteral("Kaynak bulunamadı"));
            LblKonum->setText(
                QStringLiteral("Bağlı: %1").arg(QDir::toNativeSeparators(m_object->sourcePath)));
            LblKaynak->setText(QDir::toNativeSeparators(m_object->sourcePath));
        } else {
            LblBoyut->setText(sizeText(m_object->bytes.size()));
            QString where = QStringLiteral("Sayfanın içinde");
            // The origin is added only when it is known and tells more than the label already
            // does.
            if (!m_object->sourcePath.isEmpty() && m_object->sourcePath != m_object->label)
                where += QStringLiteral(" (kaynağı: %1)")
                             .arg(QDir::toNativeSeparators(m_object->sourcePath));
            LblKonum->setText(where);
        }
        return;
    }
    // Reached only when m_object is empty, so this is an object of another program. Its class name
    // and the size of its raw data are all that is shown.
    if (richedit::isObject(m_format)) {
        LblTur->setText(QStringLiteral("%1 nesnesi (bu programda açılamaz)")
                            .arg(m_format.stringProperty(rtf::ObjectClass)));
        LblBoyut->setText(sizeText(m_format.property(rtf::ObjectData).toByteArray().size()));
        LblKonum->setText(QStringLiteral("Sayfanın içinde"));
        return;
    }
    LblTur->setText(pictureTypeName(m_format.stringProperty(rtf::PictureType)));
    LblBoyut->setText(sizeText(m_format.property(rtf::PictureData).toByteArray().size()));
    LblKonum->setText(QStringLiteral("Sayfanın içinde"));
}

void TObjectPropertiesDialog::viewChanged() {
    if (!m_object)
        return;
    const bool icon = !RbIcerik->isChecked();
    // The flag is set only when the choice really differs from what the object holds.
    if (icon != m_object->asIcon) {
        m_object->asIcon = icon;
        m_changed = true;
    }
}

// Reads the source again into the object.
void TObjectPropertiesDialog::updateNow() {
    if (!m_object || !m_object->linked)
        return;
    QFile file(m_object->sourcePath);
    // The size is checked before reading, so a file over the limit is not loaded into memory; one
    // of exactly the limit is accepted. On failure the object keeps the bytes it had.
    if (!file.open(QIODevice::ReadOnly) || file.size() > richedit::maxObjectFileSize) {
        platform::messageDlg(QStringLiteral("Bağlantının kaynağı okunamadı:\n%1")
                                 .arg(QDir::toNativeSeparators(m_object->sourcePath)),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    // Only the dialog's copy gets the new bytes. The page shows them once the caller takes the
    // object over.
    m_object->bytes = file.readAll();
    m_changed = true;
    showGeneral();
}

// The object keeps the source's present content in the page and forgets the
// source.
void TObjectPropertiesDialog::breakLink() {
    if (!m_object || !m_object->linked)
        return;
    if (platform::messageDlg(QStringLiteral("Bağlantı kesilince nesne kaynağın şimdiki içeriğiyle "
                                            "sayfada kalır ve kaynaktaki değişiklikleri artık "
                                            "almaz. Bağlantı kesilsin mi?"),
                             platform::MsgDlgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return;
    // The source is read while the object is still linked. If that fails, the link stays as it was
    // and the user can try again.
    QFile file(m_object->sourcePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > richedit::maxObjectFileSize) {
        platform::messageDlg(QStringLiteral("Bağlantının kaynağı okunamadığı için bağlantı "
                                            "kesilemedi:\n%1")
                                 .arg(QDir::toNativeSeparators(m_object->sourcePath)),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    m_object->bytes = file.readAll();
    // Only the flag is cleared and sourcePath stays, so showGeneral() now takes the embedded case
    // and may still name the path as the origin.
    m_object->linked = false;
    m_changed = true;
    // Leaves the link page before it is disabled and hidden, so that the user lands on "Genel" and
    // not on a tab chosen by the widget.
    Sayfalar->setCurrentIndex(0);
    Sayfalar->setTabEnabled(m_linkPage, false);
    Sayfalar->setTabVisible(m_linkPage, false);
    showGeneral();
}

void TObjectPropertiesDialog::openObject() {
    // Set before accept(), so that whoever reacts to the closing already sees the request. Both
    // open buttons come here, and changes made before the click are confirmed along with it.
    m_open = true;
    accept();
}

QSize TObjectPropertiesDialog::shownSize() const {
    return QSize(SbGenislik->value(), SbYukseklik->value());
}

bool TObjectPropertiesDialog::sizeChanged() const {
    // Compares with the rounded starting size: a picture 120.4 pixels wide that nobody touched
    // starts at 120 and counts as unchanged.
    return shownSize() != m_originalSize;
}

// With "Oranı koru" on, the other side follows in the proportions the
// picture had when the dialog opened.
void TObjectPropertiesDialog::widthChanged(int width) {
    // Ticking the box adjusts nothing by itself; the proportions apply from the next change of a
    // side.
    if (!ChkOraniKoru->isChecked())
        return;
    // Without the blocker heightChanged() would answer and alter the number being typed. With a
    // 300 × 100 picture, width 200 gives height 67, and that would turn the width into 201.
    const QSignalBlocker blocker(SbYukseklik);
    // Reckoned from the starting size, not from the present one, so rounding does not add up over
    // many changes. 400 × 300 with width 200 gives 150. A very flat picture, 1000 × 10 with width
    // 20, would round to 0 and gets 1.
    SbYukseklik->setValue(
        qMax(1, qRound(double(width) * m_originalSize.height() / m_originalSize.width())));
}

void TObjectPropertiesDialog::heightChanged(int height) {
    if (!ChkOraniKoru->isChecked())
        return;
    // Blocked for the same reason as in widthChanged(), here to keep the typed height.
    const QSignalBlocker blocker(SbGenislik);
    // The same reckoning the other way round: 400 × 300 with height 150 gives width 200.
    SbGenislik->setValue(
        qMax(1, qRound(double(height) * m_originalSize.width() / m_originalSize.height())));
}
