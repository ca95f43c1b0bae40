/*
 * Provides an Open dialog for pictures with a preview pane beside the file list. The constructor
 * installs the filter text from pictureFilter and adds the pane to the dialog's own grid. From
 * then on each change of the current file calls showPreview, which reads the picture's size first
 * and then decodes it small. The filter is built in the Windows form, description and pattern
 * separated by bars, and handed to platform::setWindowsFilter.
 */
#include "editor/picturedialog.h"

#include "platform/filedialog.h"
#include "richedit/picturefile.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct PictureKind {
    // Extensions in the order they were registered, each with its description.
    QList<std::pair<QString, QString>> extensions;
};

// Walks the extensions backwards, so the last registered comes first. For wmf then emf the entries
// are "Tümü (*.emf;*.wmf)|*.emf;*.wmf", then the emf entry, then the wmf entry; a kind with one
// extension, like bmp, gets no "Tümü" entry.
QString kindFilter(const PictureKind& kind) {
    QStringList entries;
    QStringList all;
    for (auto it = kind.extensions.crbegin(); it != kind.extensions.crend(); ++it) {
        const QString pattern = QStringLiteral("*.") + it->first;
        all << pattern;
        entries << QStringLiteral("%1 (%2)|%2").arg(it->second, pattern);
    }
    if (all.size() > 1)
        entries.prepend(QStringLiteral("Tümü (%1)|%1").arg(all.join(QLatin1Char(';'))));
    return entries.join(QLatin1Char('|'));
}

// Edge of the square preview label in pixels; the picture itself gets 4 less, which leaves 2 on
// each side for the frame.
constexpr int previewSize = 160;

} // namespace

QString TOpenPictureDialog::pictureFilter() {
    const PictureKind bitmaps{{{QStringLiteral("bmp"), QStringLiteral("Bit Eşlem Resimleri")}}};
    const PictureKind metafiles{
        {{QStringLiteral("wmf"), QStringLiteral("Meta Dosyaları")},
         {QStringLiteral("emf"), QStringLiteral("Gelişmiş Meta Dosyaları")}}};
    const PictureKind jpeg{{{QStringLiteral("jpeg"), QStringLiteral("JPEG Resim Dosyası")},
                            {QStringLiteral("jpg"), QStringLiteral("JPEG Resim Dosyası")}}};
    const PictureKind gif{{{QStringLiteral("gif"), QStringLiteral("CompuServe GIF Resmi")}}};
    QStringList kinds{kindFilter(bitmaps), kindFilter(metafiles), kindFilter(jpeg),
                      kindFilter(gif)};
    // The kinds kept in the page as PNG, offered where this system's Qt
    // reads them.
    const PictureKind png{{{QStringLiteral("png"), QStringLiteral("PNG Resmi")}}};
    const PictureKind tiff{{{QStringLiteral("tiff"), QStringLiteral("TIFF Resmi")},
                            {QStringLiteral("tif"), QStringLiteral("TIFF Resmi")}}};
    const PictureKind webp{{{QStringLiteral("webp"), QStringLiteral("WebP Resmi")}}};
    // Only the first extension is tested and it answers for the whole kind: if "tiff" can be read,
    // "tif" is offered too.
    for (const PictureKind* kind : {&png, &tiff, &webp})
        if (richedit::canReadPictureKind(kind->extensions.first().first))
            kinds << kindFilter(*kind);
    return kinds.join(QLatin1Char('|'));
}

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("OpenPictureDialog"));
    setWindowTitle(QStringLiteral("Resim Aç"));
    // Qt's own dialog, so that the preview pane can sit beside the files.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    platform::setWindowsFilter(this, pictureFilter());

    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("PicturePreviewPane"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_preview = new QLabel(pane);
    m_preview->setObjectName(QStringLiteral("PicturePreview"));
    m_preview->setFixedSize(previewSize, previewSize);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_preview->setAccessibleName(QStringLiteral("Resim önizlemesi"));
    m_size = new QLabel(pane);
    m_size->setObjectName(QStringLiteral("PictureSize"));
    m_size->setAlignment(Qt::AlignCenter);
    paneLayout->addWidget(m_preview);
    paneLayout->addWidget(m_size);
    paneLayout->addStretch();
    // The pane goes into a new column at the right, from row 1 to the last row. In a grid of 4
    // rows and 3 columns that is column 3, rows 1 to 3. The grid belongs to Qt's own dialog, so
    // the option above has to be set before layout() is used.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    connect(this, &QFileDialog::currentChanged, this, &TOpenPictureDialog::showPreview);
}

void TOpenPictureDialog::showPreview(const QString& fileName) {
    // Both labels are emptied first, so that moving on to a folder or a vanished file does not
    // leave the former picture showing.
    m_preview->clear();
    m_size->clear();
    const QFileInfo info(fileName);
    if (!info.isFile())
        return;
    QImageReader reader(fileName);
    // This is the full size of the picture, asked for before any scaling is set; it is also what
    // the size label shows at the end.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        m_preview->setText(QStringLiteral("Önizleme yok"));
        return;
    }
    // Decoded at the pane's size, however large the picture.
    reader.setScaledSize(
        size.scaled(previewSize - 4, previewSize - 4, Qt::KeepAspectRatio).boundedTo(size));
    const QImage image = reader.read();
    // A file can announce a valid size and still fail to decode; then no size is shown either.
    if (image.isNull()) {
        m_preview->setText(QStringLiteral("Önizleme yok"));
        return;
    }
    m_preview->setPixmap(QPixmap::fromImage(image));
    m_size->setText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}
