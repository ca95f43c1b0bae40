#pragma once

#include <QFileDialog>

class QLabel;

// The Open dialog for pictures: the picture kinds' filters and a pane that
// previews the selected picture.
class TOpenPictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenPictureDialog(QWidget* parent = nullptr);

    // The filter of the picture kinds (bitmaps, metafiles, JPEG, GIF, then
    // PNG, TIFF and WebP where Qt reads them): per kind one entry for each
    // extension, the last registered first, after an "All" entry when the
    // kind has more than one.
    static QString pictureFilter();

private:
    void showPreview(const QString& fileName);

    QLabel* m_preview = nullptr;
    QLabel* m_size = nullptr;
};
