// Objects kept in a page: the OLE1 Package data other RTF readers open, its
// reading back (broken data included), the pictures that show an object, and
// the round trip of objects and pictures through the RTF codec.

#include "richedit/embeddedobject.h"
#include "rtf/rtf.h"
#include "testsupport.h"

#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

using richedit::EmbeddedObject;

namespace {

// Reads the Package data the way other programs' readers do: field by field,
// from the published layout, independent of the program's own reader.
struct ForeignReader {
    // A cursor over the data: each read starts at "at" and moves it past what was read, so the
    // calls must follow the order of the fields. The reads do not check the length; use it on
    // complete data, as the layout tests do.
    QByteArray d;
    qsizetype at = 0;
    quint32 u32() {
        // The numbers are stored low byte first: the bytes 01 05 00 00 read as 0x00000501.
        const quint32 v = qFromLittleEndian<quint32>(d.constData() + at);
        at += 4;
        return v;
    }
    quint16 u16() {
        const quint16 v = qFromLittleEndian<quint16>(d.constData() + at);
        at += 2;
        return v;
    }
    QByteArray z() {
        // The text runs up to the next nul, which must exist. The nul is left out of the result
        // but stepped over: for "Not.txt" seven characters come back and the cursor moves by
        // eight.
        const qsizetype nul = d.indexOf('\0', at);
        const QByteArray s = d.mid(at, nul - at);
        at = nul + 1;
        return s;
    }
    QByteArray take(qsizetype n) {
        const QByteArray s = d.mid(at, n);
        at += n;
        return s;
    }
};

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The label serves as source path too, which suits tests where the path does not matter. Tests
// that need a separate path or a link fill the object themselves.
EmbeddedObject object(const QString& label, const QByteArray& bytes, bool icon = false) {
    EmbeddedObject o;
    o.label = label;
    o.sourcePath = label;
    o.bytes = bytes;
    o.asIcon = icon;
    return o;
}

// Walks the blocks and their fragments, so pictures come in document order and can be matched by
// index with the objects inserted. Qt joins neighbouring characters of equal format into one
// fragment, so two identical pictures side by side would count once.
QList<QTextImageFormat> pictures(const QTextDocument& document) {
    QList<QTextImageFormat> found;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found << it.fragment().charFormat().toImageFormat();
    return found;
}

// The bytes of the first \objdata group of the RTF.
QByteArray objdataOf(const QByteArray& rtf) {
    const qsizetype start = rtf.indexOf("{\\*\\objdata");
    if (start < 0)
        return {};
    const qsizetype end = rtf.indexOf('}', start);
    // 11 is the length of the group's opening, from the brace to the end of "objdata". The digits
    // run to the closing brace, and the writer may break them into lines, so white space is
    // removed before decoding.
    QByteArray digits = rtf.mid(start + 11, end - start - 11);
    digits.replace("\r", "").replace("\n", "").replace(" ", "");
    return QByteArray::fromHex(digits);
}

} // namespace

// The tests go from the inside out: first the bytes of a package, then reading them back whole and
// damaged, then the picture that stands for an object, and last complete pages through the RTF
// writer and reader.
class TestEmbeddedObject : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The bytes follow the OLE1 layout field by field.
    void embeddedPackageLayout() {
        EmbeddedObject o;
        o.label = QStringLiteral("Not.txt");
        o.sourcePath = QStringLiteral("C:\\Belgeler\\Not.txt");
        // The content has a nul in the middle, so a writer that treated it as text would stop
        // after two bytes.
        o.bytes = QByteArray("ab\0c", 4);
        const QByteArray data = richedit::packageObjectData(o);
        ForeignReader r{data};
        QCOMPARE(r.u32(), 0x00000501u);
        QCOMPARE(r.u32(), 2u); // embedded
        // Lengths of these header texts count the closing nul: seven letters and the nul make 8.
        QCOMPARE(r.u32(), 8u);
        QCOMPARE(r.take(8), QByteArray("Package\0", 8));
        QCOMPARE(r.u32(), 0u); // topic
        QCOMPARE(r.u32(), 0u); // item
        // The size is kept until the end of the test. It must cover all that follows, from the
        // 16-bit field through the UTF-16 names, but not the presentation; for this object that is
        // 168 bytes.
        const quint32 nativeSize = r.u32();
        const qsizetype nativeStart = r.at;
        QCOMPARE(r.u16(), quint16(2));
        QCOMPARE(r.z(), QByteArray("Not.txt"));
        QCOMPARE(r.z(), QByteArray("C:\\Belgeler\\Not.txt"));
        QCOMPARE(r.u32(), 0x00030000u);
        // The length of the temporary path counts the nul, 19 characters and 1, and the file's own
        // bytes come after it with a size of their own.
        const quint32 tempLength = r.u32();
        QCOMPARE(r.take(tempLength), QByteArray("C:\\Belgeler\\Not.txt\0", 20));
        QCOMPARE(r.u32(), 4u);
        QCOMPARE(r.take(4), o.bytes);
        // The UTF-16 names: temporary path, label, source.
        QCOMPARE(r.u32(), quint32(o.sourcePath.size()));
        r.take(2 * o.sourcePath.size());
        // The UTF-16 names are measured in 16-bit units without a closing nul: 7 units for
        // "Not.txt", so 14 bytes follow. The paths are stepped over in the same way, by twice
        // their length.
        QCOMPARE(r.u32(), 7u);
        QCOMPARE(r.take(14), hex("4e006f0074002e00740078007400"));
        QCOMPARE(r.u32(), quint32(o.sourcePath.size()));
        r.take(2 * o.sourcePath.size());
        QCOMPARE(r.at - nativeStart, qsizetype(nativeSize));
        // An empty presentation ends it.
        QCOMPARE(data.mid(r.at), hex("0105000000000000"));
    }

    void linkedPackageLayout() {
        EmbeddedObject o;
        o.linked = true;
        o.sourcePath = QStringLiteral("D:\\Ortak\\Liste.csv");
        o.label = QStringLiteral("Liste.csv");
        // A link must carry only the path. These bytes are set so that the last check can show
        // that they were not written.
        o.bytes = "kept out";
        const QByteArray data = richedit::packageObjectData(o);
        ForeignReader r{data};
        QCOMPARE(r.u32(), 0x00000501u);
        QCOMPARE(r.u32(), 1u); // linked
        // The inner call runs first and moves past the length, so take() starts at the text
        // itself.
        QCOMPARE(r.take(r.u32()), QByteArray("Package\0", 8));
        QCOMPARE(r.take(r.u32()), QByteArray("D:\\Ortak\\Liste.csv\0", 19));
        QCOMPARE(r.u32(), 0u); // item
        QCOMPARE(r.u32(), 0u); // network name
        QCOMPARE(r.u32(), 0u); // reserved
        QCOMPARE(r.u32(), 3u); // update on request
        QCOMPARE(data.mid(r.at), hex("0105000000000000"));
        QVERIFY(!data.contains("kept out"));
    }

    void packageReadsBack_data() {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << false << "Belge.txt"
                              << "Belge.txt" << QByteArray("satır\r\n");
        // An empty file is a valid object: the result must be present with no bytes in it, which
        // differs from the missing result given for broken data.
        QTest::newRow("empty") << false << "Tablo.csv"
                               << "Tablo.csv" << QByteArray();
        // Nuls at both ends and a byte above 127 show that the content is measured by its size and
        // not converted as text.
        QTest::newRow("binary") << false << "veri.bin"
                                << "/home/a/veri.bin" << QByteArray("\0\1\2\xff\0", 5);
        // Letters outside Windows-1254 come back from the UTF-16 names.
        QTest::newRow("unicode name") << false << "Çizim ☺.svg"
                                      << "C:\\Ç\\Çizim ☺.svg" << QByteArray("<svg/>");
        // The expected bytes are empty because a link stores none.
        QTest::newRow("linked") << true << "Şema.svg"
                                << "C:\\Ortak\\Şema.svg" << QByteArray();
    }
    void packageReadsBack() {
        QFETCH(bool, linked);
        QFETCH(QString, label);
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        EmbeddedObject o;
        o.linked = linked;
        o.label = label;
        o.sourcePath = source;
        o.bytes = bytes;
        const auto back = richedit::readPackageObjectData(richedit::packageObjectData(o));
        // The result has to be tested before it is used, since reading gives nothing when the data
        // is refused.
        QVERIFY(back);
        QCOMPARE(back->linked, linked);
        QCOMPARE(back->fileName(), label);
        QCOMPARE(back->sourcePath, source);
        QCOMPARE(back->bytes, bytes);
    }

    // Broken data gives nothing and never reads outside the data.
    void brokenPackageDataIsRefused() {
        const QByteArray good = richedit::packageObjectData(
            object(QStringLiteral("Belge.txt"), QByteArray("bir iki üç")));
        // Every cut before the end of the native data is refused; the
        // presentation after it is not needed.
        const qsizetype nativeEnd = good.size() - 8;
        for (qsizetype n = 0; n < nativeEnd; ++n)
            QVERIFY2(!richedit::readPackageObjectData(good.left(n)),
                     qPrintable(QString::number(n)));
        // From this cut on the file is complete: with none, some or all of the presentation's 8
        // bytes present, the content must come back whole.
        for (qsizetype n = nativeEnd; n <= good.size(); ++n)
            QCOMPARE(richedit::readPackageObjectData(good.left(n))->bytes,
                     QByteArray("bir iki üç"));
        QByteArray wrongClass = good;
        // The other name has seven letters as well, so all lengths and offsets stay right and the
        // class name is the one thing wrong.
        wrongClass.replace("Package", "Paint.P");
        QVERIFY(!richedit::readPackageObjectData(wrongClass));
        QByteArray hugeNative = good;
        // 28 is the offset of the native size: version 4, kind 4, name length 4, name 8, topic 4
        // and item 4. The value claims far more bytes than the data holds.
        qToLittleEndian<quint32>(0xFFFFFFFFu, hugeNative.data() + 28);
        QVERIFY(!richedit::readPackageObjectData(hugeNative));
        QByteArray hugeFile = good;
        // The size of the file stands in the 4 bytes just before its content. Here the outer
        // native size stays true while the inner one runs past it, so each size needs its own
        // check.
        const qsizetype sizeAt = good.indexOf("bir iki") - 4;
        qToLittleEndian<quint32>(0x7FFFFFF0u, hugeFile.data() + sizeAt);
        QVERIFY(!richedit::readPackageObjectData(hugeFile));
        // The kind is 3 here, neither 1 for a link nor 2 for an embedded object.
        QVERIFY(!richedit::readPackageObjectData(hex("0105000003000000")));
        // Random bytes after a valid header: too short for the native data,
        // and of sizes that cannot all agree, so nothing is read from them.
        QRandomGenerator random(7);
        for (int i = 0; i < 500; ++i) {
            // 24 bytes keep the header up to and including the topic field. Between 0 and 63
            // random bytes follow, so the item field, the native size and the rest are random or
            // cut off.
            QByteArray noise = good.left(24);
            for (int j = 0, n = int(random.bounded(64)); j < n; ++j)
                noise.append(char(random.bounded(256)));
            const auto read = richedit::readPackageObjectData(noise);
            QVERIFY2(!read, noise.toHex().constData());
        }
    }

    // Content pictures for the kinds that can be drawn; the icon for the rest
    // and whenever asked; the picture says which it is.
    void picturesShowContentOrIcon_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("drawable");
        QTest::newRow("text") << "a.txt" << QByteArray("Merhaba\ndünya") << true;
        QTest::newRow("csv") << "a.csv" << QByteArray("ad;yaş\nAli;30\n") << true;
        QTest::newRow("svg") << "a.svg"
                             << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='200' "
                                           "height='100'><rect width='200' height='100' "
                                           "fill='red'/></svg>")
                             << true;
        // The file name alone does not decide: an SVG that cannot be parsed must fall back to the
        // icon like a kind that is never drawn.
        QTest::newRow("broken svg") << "b.svg" << QByteArray("<svg") << false;
        QTest::newRow("pdf") << "c.pdf" << QByteArray("%PDF-1.4") << false;
    }
    void picturesShowContentOrIcon() {
        QFETCH(QString, label);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, drawable);
        const EmbeddedObject content = object(label, bytes, false);
        const EmbeddedObject icon = object(label, bytes, true);
        QCOMPARE(richedit::canShowContent(content), drawable);
        const QImage iconPicture = richedit::objectPicture(icon);
        QVERIFY(!iconPicture.isNull());
        QCOMPARE(iconPicture.width(), 128);
        const QImage contentPicture = richedit::objectPicture(content);
        // When the content cannot be drawn, asking for it must give exactly the icon's picture;
        // when it can, the two must differ.
        QCOMPARE(contentPicture != iconPicture, drawable);
        QTextDocument document;
        for (const EmbeddedObject& o : {content, icon}) {
            const auto back = richedit::objectOf(richedit::objectFormat(&document, o));
            QVERIFY(back);
            // The format records what is really shown, not what was asked for. The PDF asked for
            // as content comes back with asIcon true; the text file asked for as content comes
            // back with it false.
            QCOMPARE(back->asIcon, o.asIcon || !drawable);
        }
        if (label == QLatin1String("a.svg")) {
            // The drawing itself: red.
            QCOMPARE(contentPicture.pixelColor(100, 50), QColor(Qt::red));
        }
    }

    // A page with objects and pictures saves, loads and saves again to the
    // same bytes, and each object reads back as it was.
    void objectsSurviveTheCodecByteForByte() {
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("Önce "));
        // The four cover content shown, the icon asked for, a name that is not plain ASCII and a
        // link. The checks below use their positions, so a new one belongs inside this list and
        // not after the plain picture.
        const QList<EmbeddedObject> objects = {
            object(QStringLiteral("Belge.txt"), QByteArray("ilk satır\nikinci")),
            object(QStringLiteral("Tablo.csv"), QByteArray("a;b\n1;2\n"), true),
            object(QStringLiteral("Çizim.svg"),
                   QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'/>")),
            [] {
                EmbeddedObject o;
                o.linked = true;
                o.label = QStringLiteral("rapor.pdf");
                o.sourcePath = QStringLiteral("C:\\Ortak\\rapor.pdf");
                return o;
            }(),
        };
        // The text between the pictures keeps each one a fragment of its own and gives the codec
        // text on both sides of an object.
        for (const EmbeddedObject& o : objects) {
            cursor.insertImage(richedit::objectFormat(&document, o));
            cursor.insertText(QStringLiteral(" ve "));
        }
        cursor.insertImage(
            rtf::makePicture(&document, testsupport::pngBytes(QSize(9, 7), Qt::blue)));
        cursor.insertText(QStringLiteral(" son."));

        const QByteArray first = rtf::write(&document);
        QVERIFY(first.contains("{\\object\\objemb"));
        QVERIFY(first.contains("{\\object\\objlink"));
        QVERIFY(first.contains("{\\*\\objclass Package}"));
        QVERIFY(first.contains("{\\result{\\pict\\pngblip"));
        // objdataOf takes the first group in the RTF, which belongs to the first object inserted.
        QCOMPARE(objdataOf(first), richedit::packageObjectData(objects[0]));

        QTextDocument loaded;
        rtf::read(first, &loaded);
        // The page that was read must write the same bytes again, so repeated saving does not
        // change a page.
        QCOMPARE(rtf::write(&loaded), first);
        const QList<QTextImageFormat> read = pictures(loaded);
        // One more than the objects: the plain blue picture inserted last.
        QCOMPARE(read.size(), objects.size() + 1);
        const QList<QTextImageFormat> written = pictures(document);
        for (qsizetype i = 0; i < objects.size(); ++i) {
            const auto back = richedit::objectOf(read[i]);
            QVERIFY(back);
            QCOMPARE(back->linked, objects[i].linked);
            QCOMPARE(back->fileName(), objects[i].fileName());
            QCOMPARE(back->sourcePath, objects[i].sourcePath);
            // A link comes back without bytes and, on the next line, as an icon, though neither
            // was set on the object. Its file is not opened, so there is no content to draw.
            QCOMPARE(back->bytes, objects[i].linked ? QByteArray() : objects[i].bytes);
            QCOMPARE(back->asIcon, objects[i].asIcon || objects[i].linked);
            // Picture and object data are compared with the document that was never saved, so a
            // loss in writing and reading cannot hide behind two equal RTF texts.
            QCOMPARE(read[i].property(rtf::PictureData), written[i].property(rtf::PictureData));
            QCOMPARE(read[i].property(rtf::ObjectData), written[i].property(rtf::ObjectData));
        }
        // A picture with no object data must not be taken for an object, and its PNG bytes must
        // come through unchanged.
        QVERIFY(!richedit::isObject(read.last()));
        QCOMPARE(read.last().property(rtf::PictureData).toByteArray(),
                 testsupport::pngBytes(QSize(9, 7), Qt::blue));
    }

    // Another program's objects and broken object data load without harm,
    // are no objects of ours, and save back unchanged.
    void foreignAndBrokenObjectsAreKept_data() {
        QTest::addColumn<QByteArray>("objclass");
        QTest::addColumn<QByteArray>("objdata");
        QTest::newRow("paint") << QByteArray("Paint.Picture") << QByteArray("0105000002000000");
        // The data announces a class name of 8 bytes and ends after 3 of them.
        QTest::newRow("cut package")
            << QByteArray("Package") << QByteArray("01050000020000000800000050616b");
        QTest::newRow("odd digits") << QByteArray("Package") << QByteArray("0105000002000");
        QTest::newRow("empty") << QByteArray("Package") << QByteArray();
    }
    void foreignAndBrokenObjectsAreKept() {
        QFETCH(QByteArray, objclass);
        QFETCH(QByteArray, objdata);
        const QByteArray png = testsupport::pngBytes(QSize(4, 4), Qt::green).toHex();
        // The object's data may be broken, but its \result group holds a valid PNG. That picture
        // is what the page shows, so loading must still give one picture.
        const QByteArray page = "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0 a{\\object"
                                "\\objemb{\\*\\objclass " +
                                objclass + "}\\objw60\\objh60{\\*\\objdata " + objdata +
                                "}{\\result{\\pict\\pngblip\\picw4\\pich4 " + png + "}}}b\\par}";
        QTextDocument document;
        rtf::read(page, &document);
        const QList<QTextImageFormat> read = pictures(document);
        QCOMPARE(read.size(), 1);
        // The two checks differ on purpose: the picture is marked as an object, so its data is
        // kept for saving, but the data cannot be read as a package.
        QVERIFY(richedit::isObject(read.first()));
        QVERIFY(!richedit::objectOf(read.first()));
        const QByteArray again = rtf::write(&document);
        // A lone last digit makes no byte. "0105000002000" has 13 digits; clearing the lowest bit
        // of the length gives 12, so 6 bytes are expected. Without that cut, fromHex would pair
        // the digits differently.
        QCOMPARE(objdataOf(again), QByteArray::fromHex(objdata.left(objdata.size() & ~1)));
        QTextDocument twice;
        rtf::read(again, &twice);
        // The comparison is with the first saved text and not with the page above, whose layout
        // need not be the writer's own. From the first save on the bytes must stay the same.
        QCOMPARE(rtf::write(&twice), again);
    }

    // A paragraph holding only pictures takes no font: the editor's default
    // font must not creep into the font table when a page is saved again.
    void pictureOnlyParagraphAddsNoFont() {
        const QByteArray page = "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0 a\\par "
                                "{\\pict\\pngblip\\picw4\\pich4 " +
                                testsupport::pngBytes(QSize(4, 4), Qt::red).toHex() + "}}";
        QTextDocument document;
        rtf::read(page, &document);
        // The default font is changed after reading, so the writer could pick it up only from the
        // document itself and not from the page's RTF.
        document.setDefaultFont(QFont(QStringLiteral("Courier New")));
        const QByteArray written = rtf::write(&document);
        // The closing brace right after Arial's entry shows that the table holds no second font.
        QVERIFY(written.contains("{\\fonttbl{\\f0\\fnil\\fcharset162 Arial;}}"));
        QVERIFY(!written.contains("Courier"));
    }

    void templatesAreSmallEmptyFiles() {
        const auto templates = richedit::objectTemplates();
        QCOMPARE(templates.size(), 3);
        QStringList names;
        for (const auto& t : templates)
            names << t.fileName;
        // The order is part of the check, because the lines below pick the templates by position.
        QCOMPARE(names, (QStringList{"Belge.txt", "Tablo.csv", "Çizim.svg"}));
        QCOMPARE(richedit::templateBytes(templates[0]), QByteArray());
        QCOMPARE(richedit::templateBytes(templates[1]), QByteArray());
        // Empty text and CSV files are valid as they are, but an SVG needs its root element to be
        // drawn, so this template cannot be empty.
        QVERIFY(richedit::templateBytes(templates[2]).contains("<svg"));
        QVERIFY(richedit::canShowContent(object(names[2], richedit::templateBytes(templates[2]))));
    }
};

SK_TEST_MAIN(TestEmbeddedObject)
#include "test_embeddedobject.moc"
