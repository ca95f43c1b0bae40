#pragma once

#include "richedit/embeddedobject.h"

#include <QDialog>
#include <QTextFormat>

#include <optional>

class QCheckBox;
class QLabel;
class QSpinBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The properties of the one picture or object selected in the page: its
// kind, size and source ("Genel"); for our own objects whether the page
// shows its content or an icon ("Görünüm"); for a linked object its link
// ("Bağlantı": update now, open the source, break the link). The dialog
// works on a copy; the caller puts the changed object into the page when
// the user confirms.
class TObjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TObjectPropertiesDialog(const QTextImageFormat& format, QWidget* parent = nullptr);

    // The object as the user left it; nothing for a plain picture or
    // another program's object.
    const std::optional<richedit::EmbeddedObject>& object() const { return m_object; }
    // Whether the object differs from the one the page holds.
    bool changed() const { return m_changed; }
    // The user asked to open the object (or its source) in its program; the
    // dialog closed confirmed.
    bool openRequested() const { return m_open; }
    // The size (pixels) the user gave the picture in the page, and whether
    // it differs from the size it had.
    QSize shownSize() const;
    bool sizeChanged() const;

    QTabWidget* Sayfalar = nullptr;
    QLabel* LblTur = nullptr;
    QLabel* LblBoyut = nullptr;
    QLabel* LblKonum = nullptr;
    QLabel* LblGorunenBoyut = nullptr;
    // The shown size: width and height in pixels, and whether a change of
    // one keeps the picture's proportions.
    QSpinBox* SbGenislik = nullptr;
    QSpinBox* SbYukseklik = nullptr;
    QCheckBox* ChkOraniKoru = nullptr;
    QPushButton* BtnAc = nullptr;
    QRadioButton* RbIcerik = nullptr;
    QRadioButton* RbSimge = nullptr;
    QLabel* LblKaynak = nullptr;
    QPushButton* BtnGuncelle = nullptr;
    QPushButton* BtnKaynagiAc = nullptr;
    QPushButton* BtnBaglantiyiKes = nullptr;
    QPushButton* BtnTamam = nullptr;
    QPushButton* BtnIptal = nullptr;

private:
    void showGeneral();
    void updateNow();
    void breakLink();
    void openObject();
    void viewChanged();
    void widthChanged(int width);
    void heightChanged(int height);

    QTextImageFormat m_format;
    std::optional<richedit::EmbeddedObject> m_object;
    bool m_changed = false;
    bool m_open = false;
    int m_linkPage = -1;
    QSize m_originalSize;
};
