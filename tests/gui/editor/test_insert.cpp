// The insert commands through the real main window: "Metin Ekle ..." with
// text and RTF files, "Resim ..." with picture files, their dialogs'
// filters, the failure paths and what the clipboard holds afterwards.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/filedialog.h"
#include "platform/messagedlg.h"
#include "rtf/rtf.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>

using testsupport::Page;
using testsupport::writeFile;

namespace {

// Both pages sit under the same topic. The first mixes plain and bold text so that lost or
// leftover formatting shows: "eski " fills positions 0 to 4 and the bold "kalın" 5 to 9. The
// position checks in the tests below count on exactly this text.
QList<Page> fixturePages() {
    return {{"Giriş", "Başlarken",
             "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 eski {\\b kal\\'fdn} "
             "metin\\par}"},
            {"Giriş", "Kurulum", testsupport::rtfPage("ikinci sayfa")}};
}

// Triggers the menu's item, as choosing it does, once it is found in that
// menu and enabled after the idle work.
void triggerMenuItem(TForm1& form, const char* menuName, const char* itemName) {
    auto* menu = form.findChild<QMenu*>(QLatin1String(menuName));
    auto* item = form.findChild<QAction*>(QLatin1String(itemName));
    QVERIFY2(menu && item && menu->actions().contains(item), itemName);
    // The item's enabled state is settled in the idle work, so it has to run before the check.
    // QAction ignores trigger() on a disabled action, which would look like a command that did
    // nothing.
    testsupport::idle();
    QVERIFY2(item->isEnabled(), itemName);
    item->trigger();
}

// One flat colour is enough where a test only needs a valid or a damaged file. Where pixels are
// compared, gradient() is used instead.
QByteArray imageBytes(const char* format, QSize size = QSize(40, 30)) {
    return testsupport::imageBytes(format, size, QColor(200, 40, 40));
}

// A 40 x 30 picture whose every pixel differs from its neighbours, so that
// pixels moved, dropped or recoloured on the way show.
QImage gradient() {
    // RGB32 has no alpha, so pixelsOf() can convert to the same format and compare directly. Red
    // peaks at 39 * 6 = 234 and green at 29 * 8 = 232, both within a byte; only the product needs
    // the modulo, as 39 * 29 = 1131 becomes 107.
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    return image;
}

// The gradient as a file of the format; empty when this Qt cannot write it.
QByteArray gradientBytes(const char* format) {
    return testsupport::imageBytes(gradient(), format);
}

// The picture's pixels as the page's RTF keeps them.
QImage pixelsOf(const QTextImageFormat& format) {
    // QImage's comparison also looks at the pixel format, so both sides must be brought to RGB32
    // first. Data that cannot be decoded gives a null image, which equals no real picture.
    return QImage::fromData(format.property(rtf::PictureData).toByteArray())
        .convertToFormat(QImage::Format_RGB32);
}

// A white 1 x 1 GIF (Qt reads GIF but does not write it).
QByteArray gifBytes() {
    static const unsigned char gif[] = {
        'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
        0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end. The array has no terminator, so sizeof is the exact file length.
    return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

// A small enhanced metafile: its header with a 10 x 5 mm frame, and the end record.
QByteArray emfBytes() {
    // 108 bytes are the 88-byte header followed by a 20-byte end record. Everything starts as
    // zero, so fields not written below stay zero.
    QByteArray b(108, '\0');
    // Writes the value lowest byte first whatever the host's byte order: put(32, 1000) stores E8
    // 03 00 00 at offsets 32 to 35.
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put(0, 1);  // EMR_HEADER
    put(4, 88); // header size
    put(8, 0);  // bounds
    put(16, 37);
    put(20, 18);
    put(24, 0); // frame, 0.01 mm
    put(28, 0);
    put(32, 1000);
    put(36, 500);
    put(40, 0x464D4520); // " EMF"
    put(44, 0x10000);
    // The file size and the record count have to agree with what is really in the buffer. Adding a
    // record means changing both, the buffer's length and the end record's offset.
    put(48, 108); // file size
    put(52, 2);   // records
    put(88, 14);  // EMR_EOF
    put(92, 20);
    return b;
}

// The pictures in the editor's document, in order.
QList<QTextImageFormat> pictures(QTextDocument* document) {
    // A fragment is a run of characters sharing one format, and a picture is a character with an
    // image format. Two identical pictures side by side would therefore come out as one entry.
    QList<QTextImageFormat> found;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found << it.fragment().charFormat().toImageFormat();
    return found;
}

// Clicking the first page's node once the window exists puts that page in the editor, so a test
// starts with a page chosen and its table in Browse.
struct Scene : testsupport::BookScene {
    Scene() : BookScene(fixturePages(), Show::Exposed) { clickNode(node("Giriş", "Başlarken")); }
};

} // namespace

// The tests share one pattern: write a file, name it with setNextFileName(), then trigger the menu
// item. The name must be set first because the dialog runs inside the trigger. Functions ending in
// _data supply the rows for the test of the same name.
class TestInsert : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { platform::setFileDialogsUnattended(true); }

    // Qt Test runs this before each test function and again for each data row, so message counts
    // start from zero every time. The known clipboard text lets a test tell an untouched clipboard
    // from an emptied or overwritten one.
    void init() {
        testsupport::clearDialogs();
        QGuiApplication::clipboard()->setText(QStringLiteral("önceki pano"));
    }

    // Each file dialog offers its filters, the first one chosen, and being
    // cancelled changes nothing: not the page, not its state, not the
    // clipboard.
    void fileDialogFiltersAndCancel_data() {
        // The item is the action's object name. The filter list is compared in order, and its
        // first entry doubles as the one expected to be selected.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("text") << "MetinEkle1"
                              << QStringList{"Text - Word Dosyalar (*.txt,*.rtf)",
                                             "Text Dosyaları (*.txt)", "Word Dosyası (*.rtf)"};
        QTest::newRow("picture") << "Resim1" << QStringList{"Bit Eşlem Resimleri (*.bmp)",
                                                            "Tümü (*.emf;*.wmf)",
                                                            "Gelişmiş Meta Dosyaları (*.emf)",
                                                            "Meta Dosyaları (*.wmf)",
                                                            "Tümü (*.jpg;*.jpeg)",
                                                            "JPEG Resim Dosyası (*.jpg)",
                                                            "JPEG Resim Dosyası (*.jpeg)",
                                                            "CompuServe GIF Resmi (*.gif)",
                                                            "PNG Resmi (*.png)",
                                                            "Tümü (*.tif;*.tiff)",
                                                            "TIFF Resmi (*.tif)",
                                                            "TIFF Resmi (*.tiff)",
                                                            "WebP Resmi (*.webp)"};
    }
    void fileDialogFiltersAndCancel() {
        QFETCH(QString, item);
        QFETCH(QStringList, filters);
        Scene s;
        const QString before = s.form->Yazi->toHtml();
        // An empty file name stands for the user cancelling the dialog.
        platform::setNextFileName(QString());
        triggerMenuItem(*s.form, "Ekle1", item.toLatin1().constData());
        QCOMPARE(platform::lastFileDialogFilters(), filters);
        QCOMPARE(platform::lastFileDialogSelectedFilter(), filters.first());
        if (item == u"MetinEkle1") {
            // The files listed are those of the entry's patterns.
            auto* dialog = s.form->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
            QVERIFY(dialog);
            auto* model = dialog->findChild<QFileSystemModel*>();
            QVERIFY(model);
            // The entry's caption joins its patterns with a comma, while QFileDialog splits
            // patterns at spaces. Two separate patterns in the model show that the list was split
            // properly, not taken as one pattern matching no file.
            QCOMPARE(model->nameFilters(), (QStringList{"*.txt", "*.rtf"}));
            dialog->selectNameFilter(QStringLiteral("Text Dosyaları (*.txt)"));
            // selectNameFilter() called from code does not emit filterSelected, which a user's
            // choice would. The signal is sent by hand so that whatever listens to it runs and
            // narrows the list.
            QMetaObject::invokeMethod(dialog, "filterSelected",
                                      Q_ARG(QString, "Text Dosyaları (*.txt)"));
            QCOMPARE(model->nameFilters(), QStringList{"*.txt"});
        } else {
            QVERIFY(s.form->findChild<QWidget*>(QStringLiteral("PicturePreview")));
        }
        // Cancelling changes nothing.
        QCOMPARE(s.form->Yazi->toHtml(), before);
        // Comparing before with after would also succeed on an empty page; this proves that the
        // fixture page was really on show.
        QVERIFY(s.form->Yazi->toPlainText().startsWith("eski kalın metin"));
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("önceki pano"));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    void plainTextFilesReplaceThePage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // The Turkish letters reveal a wrongly guessed encoding: "ğ" is the single byte F0 in
        // windows-1254 but the two bytes C4 9F in UTF-8.
        const QString text = QStringLiteral("Çağrı ışık\nİkinci satır ğüşöç");
        QTest::newRow("utf-8") << text.toUtf8() << "a.txt";
        // The upper-case extension also checks that file names are matched without regard to case.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "b.TXT";
        // Without this flag the encoder writes no byte order mark, and the row would no longer
        // test recognising UTF-16 by its mark.
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("utf-16 bom") << QByteArray(utf16.encode(text)) << "c.txt";
        QStringEncoder cp1254("windows-1254");
        QByteArray ansi = cp1254.encode(text);
        // Windows line ends go in, but the expected text has a bare line feed, so the carriage
        // return must not survive as a character or an extra paragraph.
        ansi.replace("\n", "\r\n");
        QTest::newRow("windows-1254") << ansi << "d.txt";
        // RTF markup in a .txt file is text.
        QTest::newRow("rtf in txt") << QByteArray("{\\rtf1 x}") << "e.txt";
        // A .rtf file holding plain text shows that text.
        QTest::newRow("plain rtf") << text.toUtf8() << "f.rtf";
    }
    void plainTextFilesReplaceThePage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        Scene s;
        writeFile(s.path(name), bytes);
        // The caret starts at the end so that finding it at 0 after the load proves that it was
        // moved there.
        s.form->Yazi->moveCursor(QTextCursor::End);
        platform::setNextFileName(s.path(name));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        QVERIFY(platform::shownMessages().isEmpty());
        // The first letter of the file name picks the expected text. Only the markup row begins
        // with "e", so a new row with the ordinary text needs another first letter.
        const QString expected = name.startsWith('e')
                                     ? QStringLiteral("{\\rtf1 x}")
                                     : QStringLiteral("Çağrı ışık\nİkinci satır ğüşöç");
        QCOMPARE(rtf::plainText(s.form->Yazi->document()), expected);
        // Unformatted: nothing bold is left of the former content.
        for (QTextBlock b = s.form->Yazi->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                QVERIFY(it.fragment().charFormat().fontWeight() != QFont::Bold);
        QCOMPARE(s.form->Yazi->textCursor().position(), 0);
        // Loading puts the page into editing, as a paste does.
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
    }

    void rtfFileKeepsItsFormatting() {
        Scene s;
        writeFile(s.path("k.rtf"), "{\\rtf1\\ansi\\ansicpg1254 d\\'fcz {\\b kal\\'fdn}\\par}");
        platform::setNextFileName(s.path("k.rtf"));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        // The closing \par leaves an empty last paragraph, hence a trailing newline that is
        // trimmed before comparing.
        QCOMPARE(rtf::plainText(s.form->Yazi->document()).trimmed(), QStringLiteral("düz kalın"));
        QTextCursor c(s.form->Yazi->document());
        // A cursor reports the format of the character before it. "düz " takes 0 to 3, so position
        // 6 reads the "a" at 5, inside the bold word.
        c.setPosition(6);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    }

    // A page loaded from a file and left is stored, not silently dropped.
    void loadedTextIsKeptWhenTheUserMovesOn() {
        Scene s;
        writeFile(s.path("yeni.txt"), "dosyadan gelen");
        platform::setNextFileName(s.path("yeni.txt"));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        // No save command is given; choosing another page is what has to store this one.
        s.clickNode(s.node("Giriş", "Kurulum"));
        QTextDocument stored;
        // The stored RTF is read into a fresh document, so the check depends on the text and not
        // on how the markup happens to be written.
        rtf::read(s.storedPage("Başlarken"), &stored);
        QCOMPARE(rtf::plainText(&stored), QStringLiteral("dosyadan gelen"));
    }

    // Loading a file is one step: "Geri" brings the page back as it was, with
    // its formatting, "İleri" loads it again, and a page taken back is stored
    // as it was when the user moves on.
    void loadingIsOneUndoStep_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // The RTF row ends in \par and so shows a trailing newline that this row lacks. Its
        // centred paragraph also gives undo some formatting to take back.
        QTest::newRow("text") << "yeni.txt" << QByteArray("dosyadan\ngelen") << "dosyadan\ngelen";
        QTest::newRow("rtf") << "yeni.rtf"
                             << QByteArray("{\\rtf1\\ansi \\qc dosyadan\\par gelen\\par}")
                             << "dosyadan\ngelen\n";
    }
    void loadingIsOneUndoStep() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        Scene s;
        auto* geri = s.form->findChild<QAction*>("Geri1");
        auto* ileri = s.form->findChild<QAction*>("Ileri1");
        auto* btnGeri = s.form->findChild<QToolButton*>("BtnGeri");
        // Opening a page must not itself be undoable, or the single-step check after the load
        // would prove nothing.
        QVERIFY(!geri->isEnabled());
        const QString before = s.form->Yazi->toHtml();
        writeFile(s.path(name), bytes);
        platform::setNextFileName(s.path(name));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        QCOMPARE(rtf::plainText(s.form->Yazi->document()), shown);
        QVERIFY(geri->isEnabled());
        QVERIFY(btnGeri->isEnabled());
        // The caption is "Geri " followed by the name of the step's type. A file load has no named
        // type, so only the trailing space remains.
        QCOMPARE(geri->text(), QStringLiteral("Geri "));

        // The page as it was, formatting and all.
        QTest::mouseClick(btnGeri, Qt::LeftButton);
        QCOMPARE(s.form->Yazi->toHtml(), before);
        // One click has emptied the undo history, which shows that the load was a single step and
        // not a deletion followed by an insertion.
        QVERIFY(!geri->isEnabled());
        QVERIFY(ileri->isEnabled());

        ileri->trigger();
        QCOMPARE(rtf::plainText(s.form->Yazi->document()), shown);
        // The redo put the file's text back, so it is undone again; the page must be in its former
        // state when the next click leaves it.
        QTest::mouseClick(btnGeri, Qt::LeftButton);

        // Taken back and left: the book keeps the page as it was.
        s.clickNode(s.node("Giriş", "Kurulum"));
        QTextDocument stored;
        rtf::read(s.storedPage("Başlarken"), &stored);
        QCOMPARE(rtf::plainText(&stored).trimmed(), QStringLiteral("eski kalın metin"));
        QTextCursor bold(&stored);
        // Position 7 reads the character at 6, the "a" of "kalın" in "eski kalın metin", so the
        // bold survived both the undo and the storing.
        bold.setPosition(7);
        QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // The loaded file's own formatting wins over the page's, first
    // paragraph included.
    void loadedRtfKeepsItsFirstParagraph() {
        Scene s;
        auto* editor = s.form->Yazi;
        QTextCursor all(editor->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat right;
        // Right alignment and a margin of 40 both differ from what the file asks for, so anything
        // inherited from the old paragraph shows in the checks.
        right.setAlignment(Qt::AlignRight);
        right.setLeftMargin(40);
        all.mergeBlockFormat(right);
        writeFile(s.path("o.rtf"), "{\\rtf1\\ansi \\qc ortada\\par}");
        platform::setNextFileName(s.path("o.rtf"));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        const QTextBlock first = editor->document()->begin();
        QCOMPARE(first.text(), QStringLiteral("ortada"));
        // The mask drops vertical alignment flags, which may share the value, and leaves only the
        // horizontal part to compare.
        QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(first.blockFormat().leftMargin(), 0.0);
        QCOMPARE(first.charFormat().fontWeight(), int(QFont::Normal));
    }

    void failingTextLoadsReportInvalidFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "yok.txt";
        QTest::newRow("missing rtf") << "yok.rtf";
        QTest::newRow("folder") << "klasor.rtf";
    }
    void failingTextLoadsReportInvalidFormat() {
        QFETCH(QString, name);
        Scene s;
        // The folder carries an .rtf name, so it passes for a text file by name and exists, yet
        // cannot be read as one. The two other rows name files that are never created.
        QDir(s.ws.path(QString())).mkdir("klasor.rtf");
        const QString before = s.form->Yazi->toHtml();
        platform::setNextFileName(s.path(name));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(platform::shownMessages().first().text,
                 QStringLiteral("Geçersiz format seçtiniz."));
        QVERIFY(platform::shownMessages().first().type == platform::MsgDlgType::Error);
        QCOMPARE(s.form->Yazi->toHtml(), before);
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
    }

    void picturesAreInsertedAtTheCaretWithTheirBytes_data() {
        // The type is the RTF picture keyword the page is expected to hold, which need not match
        // the file: GIF and icon files also end up as "pngblip".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("jpeg") << "foto.jpg" << imageBytes("JPEG") << "jpegblip";
        QTest::newRow("jpeg long") << "foto.JPEG" << imageBytes("JPEG") << "jpegblip";
        QTest::newRow("bmp") << "resim.bmp" << imageBytes("BMP") << "dibitmap";
        QTest::newRow("gif") << "hareket.gif" << gifBytes() << "pngblip";
        QTest::newRow("icon") << "simge.ico" << imageBytes("ICO", QSize(32, 32)) << "pngblip";
        QTest::newRow("emf") << "cizim.emf" << emfBytes() << "emfblip";
        // Kept in the page as PNG: a PNG file as it is, TIFF and WebP
        // converted.
        QTest::newRow("png") << "renkler.png" << gradientBytes("PNG") << "pngblip";
        QTest::newRow("tiff") << "tarama.tiff" << gradientBytes("TIFF") << "pngblip";
        QTest::newRow("tif") << "tarama.TIF" << gradientBytes("TIFF") << "pngblip";
        QTest::newRow("webp") << "foto.webp" << gradientBytes("WEBP") << "pngblip";
    }
    void picturesAreInsertedAtTheCaretWithTheirBytes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        // Rows built with gradientBytes() are empty when Qt has no writer for the format. QSKIP
        // then leaves out just that row and the others still run.
        if (bytes.isEmpty())
            QSKIP("this Qt cannot write the format");
        Scene s;
        writeFile(s.path(name), bytes);
        QTextCursor caret = s.form->Yazi->textCursor();
        caret.setPosition(5); // after "eski "
        // textCursor() returns a copy, so moving it has no effect on the editor until it is set
        // back.
        s.form->Yazi->setTextCursor(caret);
        platform::setNextFileName(s.path(name));
        triggerMenuItem(*s.form, "Ekle1", "Resim1");
        QVERIFY2(platform::shownMessages().isEmpty(),
                 qPrintable(platform::shownMessages().value(0).text));
        const QList<QTextImageFormat> found = pictures(s.form->Yazi->document());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().property(rtf::PictureType).toString(), type);
        // A picture takes up one character in the document, U+FFFC. Finding it at 5 shows that it
        // went in at the caret and not at the start or end of the page.
        QCOMPARE(s.form->Yazi->document()->characterAt(5),
                 QChar(QChar::ObjectReplacementCharacter));
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        // The insert is one paste step, named as a paste is.
        auto* undo = s.form->findChild<QAction*>(QStringLiteral("Geri1"));
        QCOMPARE(undo->text(), QStringLiteral("Geri Yapıştırılan"));
        QVERIFY(undo->isEnabled());
        // The clipboard holds the picture as a bitmap.
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        QVERIFY(clip->hasImage());
        QVERIFY(!qvariant_cast<QImage>(clip->imageData()).isNull());
        if (name.endsWith(".gif"))
            QCOMPARE(clip->data("image/gif"), bytes);
        // Stored and read back through the book: the same bytes.
        testsupport::idle();
        // The save command becomes available only after the idle work has seen the changed page,
        // so the idle call has to come before the click.
        QVERIFY(s.form->DataSetPost1->isEnabled());
        testsupport::clickButton(*s.form, "BtnKaydet");
        QTextDocument back;
        rtf::read(s.storedPage("Başlarken"), &back);
        const QList<QTextImageFormat> reread = pictures(&back);
        QCOMPARE(reread.size(), 1);
        // The picture held in the editor before saving is compared with the one read from the
        // book, which covers converted formats too. The original file is no reference for those,
        // as their bytes change on insertion.
        QCOMPARE(reread.first().property(rtf::PictureData).toByteArray(),
                 found.first().property(rtf::PictureData).toByteArray());
        if (type == "jpegblip" || type == "emfblip" || name.endsWith(".png"))
            QCOMPARE(reread.first().property(rtf::PictureData).toByteArray(), bytes);
        // A raster picture comes back with the file's pixels and size.
        if (QStringList{"png", "tiff", "tif", "webp"}.contains(
                QFileInfo(name).suffix().toLower())) {
            // The reference is the file decoded again, not gradient(), because writing a format
            // such as WebP may already alter pixels. Only changes made by the insert itself should
            // count.
            const QImage original = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
            QVERIFY(!original.isNull());
            QCOMPARE(pixelsOf(reread.first()), original);
            // The displayed size equals the pixel size, 40 by 30 for the gradient, with no scaling
            // for resolution.
            QCOMPARE(QSizeF(reread.first().width(), reread.first().height()),
                     QSizeF(original.size()));
        }
    }

    // Broken and unknown picture files: a clear error, and the clipboard and
    // the page stay as they were.
    void brokenPicturesGiveAnErrorAndChangeNothing_data() {
        // The message is a part that the shown text must contain. For damaged files that is just
        // the file name, which leaves the rest of the wording free.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray png = imageBytes("PNG");
        const QByteArray jpeg = imageBytes("JPEG");
        const QByteArray gif = gifBytes();
        QTest::newRow("unknown extension")
            << "resim.xyz" << png << "Bilinmeyen resim dosyası uzantısı (.xyz)";
        QTest::newRow("psd is not a known kind")
            << "resim.psd" << png << "Bilinmeyen resim dosyası uzantısı (.psd)";
        QTest::newRow("jpeg named png") << "foto.png" << jpeg << "foto.png";
        QTest::newRow("truncated png") << "yarim.png" << png.left(40) << "yarim.png";
        QTest::newRow("text named tiff") << "yazi.tiff" << QByteArray("II*\0bozuk") << "yazi.tiff";
        QTest::newRow("truncated webp")
            << "yarim.webp" << gradientBytes("WEBP").left(30) << "yarim.webp";
        // A picture whose header claims absurd dimensions is refused before
        // its pixels are decoded.
        QTest::newRow("too wide png")
            << "serit.png" << testsupport::imageBytes("PNG", QSize(40000, 1), Qt::white)
            << "serit.png resmi çok büyük (40000 × 1 piksel)";
        // With no suffix, nothing follows the dot in the message, which gives "(.)".
        QTest::newRow("no extension") << "resim" << png << "Bilinmeyen resim dosyası uzantısı (.)";
        // This file exists but is empty, unlike the missing file in the last row.
        QTest::newRow("zero bytes") << "bos.bmp" << QByteArray() << "bos.bmp";
        QTest::newRow("text named bmp")
            << "yazi.bmp" << QByteArray("merhaba dünya\n") << "yazi.bmp";
        QTest::newRow("png named jpg") << "png.jpg" << png << "png.jpg";
        QTest::newRow("truncated jpeg") << "yarim.jpg" << jpeg.left(20) << "yarim.jpg";
        QTest::newRow("truncated gif") << "yarim.gif" << gif.left(20) << "yarim.gif";
        QTest::newRow("truncated bmp") << "yarim.bmp" << imageBytes("BMP").left(30) << "yarim.bmp";
        // At 200 bytes this is longer than the valid 108-byte metafile, so it has to be refused
        // for its content and not for being too short.
        QTest::newRow("garbage emf") << "bozuk.emf" << QByteArray(200, '\x01') << "bozuk.emf";
        // The metafile is valid but the extension names the other kind, so the content must be
        // checked against the extension.
        QTest::newRow("emf named wmf") << "tur.wmf" << emfBytes() << "tur.wmf";
        QTest::newRow("missing file") << "yok.gif" << QByteArray("<none>") << "yok.gif";
    }
    void brokenPicturesGiveAnErrorAndChangeNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Scene s;
        if (bytes != "<none>")
            writeFile(s.path(name), bytes);
        const QString before = s.form->Yazi->toHtml();
        platform::setNextFileName(s.path(name));
        triggerMenuItem(*s.form, "Ekle1", "Resim1");
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY2(platform::shownMessages().first().text.contains(message),
                 qPrintable(platform::shownMessages().first().text));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("önceki pano"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
        QCOMPARE(s.form->Yazi->toHtml(), before);
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
    }

    // With the book read-only the insert commands are off; with no page
    // chosen (a topic selected) they refuse before anything else happens.
    void readOnlyBookOffersNoInserting() {
        Scene s;
        s.form->SetReadOnly(true);
        // The states are read right after SetReadOnly() with no idle call between, so the switch
        // itself must update the actions. The second loop checks the way back in the same window.
        for (const char* name : {"MetinEkle1", "Resim1", "Obje1"})
            QVERIFY2(!s.form->findChild<QAction*>(name)->isEnabled(), name);
        s.form->SetReadOnly(false);
        for (const char* name : {"MetinEkle1", "Resim1", "Obje1"})
            QVERIFY2(s.form->findChild<QAction*>(name)->isEnabled(), name);
    }

    void noPageChosenRefusesInserting() {
        Scene s;
        QTreeWidgetItem* topic = s.node("Giriş", "Başlarken")->parent();
        // A real click is sent to the viewport, since visualItemRect() gives viewport coordinates.
        // The comparison that follows confirms that the click landed on the topic.
        QTest::mouseClick(s.form->TreeView1->viewport(), Qt::LeftButton, {},
                          s.form->TreeView1->visualItemRect(topic).center());
        QCOMPARE(s.form->TreeView1->currentItem(), topic);
        const QString before = s.form->Yazi->toHtml();
        // Both files are valid and present, so the refusals can only come from having no page
        // chosen and not from a failed load.
        writeFile(s.path("a.txt"), "metin");
        writeFile(s.path("a.jpg"), imageBytes("JPEG"));
        platform::setNextFileName(s.path("a.txt"));
        triggerMenuItem(*s.form, "Ekle1", "MetinEkle1");
        platform::setNextFileName(s.path("a.jpg"));
        triggerMenuItem(*s.form, "Ekle1", "Resim1");
        // One message for each of the two commands: neither is silent and neither reports twice.
        QCOMPARE(platform::shownMessages().size(), 2);
        for (const platform::ShownMessage& m : platform::shownMessages())
            QVERIFY(m.text.startsWith(QStringLiteral("Bu sayfa değiştirilemez")));
        QCOMPARE(s.form->Yazi->toHtml(), before);
        // The editor's content alone would not show a write to the wrong page, so the page stored
        // in the book is checked as well.
        QVERIFY(s.storedPage("Başlarken").contains("eski"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("önceki pano"));
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc include after this line is needed for
// its meta-object code to be built.
SK_TEST_MAIN(TestInsert)
#include "test_insert.moc"
