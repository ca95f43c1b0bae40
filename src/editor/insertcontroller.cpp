#include "editor/insertcontroller.h"

#include "data/booktable.h"
#include "editor/objectdialog.h"
#include "editor/objectediting.h"
#include "editor/objectproperties.h"
#include "editor/picturedialog.h"
#include "platform/commands.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "platform/guard.h"
#include "richedit/embeddedobject.h"
#include "richedit/picturefile.h"
#include "richedit/richedit.h"
#include "richedit/selectiontype.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

namespace {

// Text files larger than this are not loaded into a page.
constexpr qint64 maxTextFileSize = 512LL * 1024 * 1024;

const QString invalidFormat = QStringLiteral("Geçersiz format seçtiniz");

} // namespace

InsertController::InsertController(richedit::RichEdit* editor, data::BookTable* table,
                                   QObject* parent)
    : QObject(parent), Yazi(editor), Table1(table) {
    setObjectName(QStringLiteral("InsertController"));
    using platform::guarded;
    using platform::makeCommand;
    QAction* text =
        makeCommand(this, {"MetinEkle1", "Metin Ekle ...", {}, 25, "Dosyadan metin ekle"});
    QAction* picture = makeCommand(this, {"Resim1", "Resim ...", {}, -1, nullptr});
    QAction* object = makeCommand(this, {"Obje1", "Obje ...", {}, -1, nullptr});
    ResimOzellikleri1 =
        makeCommand(this, {"ResimOzellikleri1", "Resim Özellikleri", {}, -1, "Resim Özellikleri"});
    connect(text, &QAction::triggered, this, guarded(this, &InsertController::MetinEkle1Click));
    connect(picture, &QAction::triggered, this, guarded(this, &InsertController::InsertBitmap));
    connect(object, &QAction::triggered, this, guarded(this, &InsertController::InsertObject));
    connect(ResimOzellikleri1, &QAction::triggered, this,
            guarded(this, &InsertController::ResimOzellikleri1Click));
    connect(Yazi, &richedit::RichEdit::selectionChange, this,
            &InsertController::updatePropertiesCommand);
    connect(Yazi, &richedit::RichEdit::contentChange, this,
            &InsertController::updatePropertiesCommand);
    updatePropertiesCommand();

    // Objects opened in the desktop's programs come back into the page the
    // way typed text does: the page goes into editing first.
    m_objectEditing = new ObjectEditing(
        Yazi,
        [this] {
            requireEditablePage();
            beginPageEdit();
        },
        this);
}

void InsertController::updatePropertiesCommand() {
    ResimOzellikleri1->setEnabled(Yazi->selectionType() == richedit::SelectionObject);
}

// The page is about to change: the table goes into editing first, as the
// editor does before any change of its own.
void InsertController::beginPageEdit() {
    if (!Table1->isEditing())
        Table1->edit();
}

QFileDialog* InsertController::openDialog1() {
    if (OpenDialog1)
        return OpenDialog1;
    OpenDialog1 = new QFileDialog(Yazi->window());
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: loading it then fails with the error.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    platform::setWindowsFilter(OpenDialog1, QStringLiteral("Text - Word Dosyalar (*.txt,*.rtf)|"
                                                           "*.txt;*.rtf|Text Dosyaları (*.txt)|"
                                                           "*.txt|Word Dosyası (*.rtf)|*.rtf"));
    return OpenDialog1;
}

QFileDialog* InsertController::openPictureDialog() {
    if (!OpenPictureDialog)
        OpenPictureDialog = new TOpenPictureDialog(Yazi->window());
    return OpenPictureDialog;
}

// The commands change the page: a page that cannot be changed (the
// read-only switch, or no page chosen) refuses them before anything else.
void InsertController::requireEditablePage() {
    if (Yazi->QTextEdit::isReadOnly())
        throw platform::Error(QStringLiteral("Bu sayfa değiştirilemez: salt okunur ya da seçili "
                                             "bir alt konu yok"));
}

// Replaces the page's whole content with a file's. A ".txt" file is plain
// text; any other is RTF, read as plain text when it is not RTF. The page
// is put into editing first, as a paste would, so the loaded text is kept
// when the user moves on; the load is one step that "Geri" takes back.
void InsertController::MetinEkle1Click() {
    const QString fileName = platform::runFileDialog(openDialog1());
    if (fileName.isEmpty())
        return;
    requireEditablePage();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxTextFileSize)
        throw platform::Error(invalidFormat);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(invalidFormat);
    beginPageEdit();
    const bool plainText =
        QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    Yazi->loadContent(bytes, plainText);
}

// Loads the picture, puts it on the clipboard and pastes it over the
// selection. A picture that does not load leaves the clipboard and the page
// as they were.
void InsertController::InsertBitmap() {
    const QString fileName = platform::runFileDialog(openPictureDialog());
    if (fileName.isEmpty())
        return;
    requireEditablePage();
    const richedit::PictureFile picture = richedit::loadPictureFile(fileName);
    richedit::putPictureOnClipboard(picture);
    beginPageEdit();
    Yazi->pasteData(QGuiApplication::clipboard()->mimeData());
    Yazi->ensureCursorVisible();
}

namespace {

QByteArray readObjectFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("%1 dosyası açılamadı").arg(QDir::toNativeSeparators(fileName)));
    if (file.size() > richedit::maxObjectFileSize)
        throw platform::Error(QStringLiteral("%1 dosyası nesne olarak eklenemeyecek kadar büyük")
                                  .arg(QDir::toNativeSeparators(fileName)));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(
            QStringLiteral("%1 dosyası okunamadı").arg(QDir::toNativeSeparators(fileName)));
    return bytes;
}

} // namespace

// Our own Insert Object dialog: a new object of one of the kinds (opened in
// the desktop's program at once), or an object made from a file, kept in the
// page or linked to the file. The object goes over the selection and the
// caret after it.
void InsertController::InsertObject() {
    TInsertObjectDialog dialog(Yazi->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const InsertObjectChoice choice = dialog.choice();
    requireEditablePage();
    richedit::EmbeddedObject object;
    object.asIcon = choice.asIcon;
    if (choice.fromFile) {
        object.bytes = readObjectFile(choice.fileName);
        object.label = QFileInfo(choice.fileName).fileName();
        object.sourcePath = QDir::toNativeSeparators(choice.fileName);
        object.linked = choice.link;
    } else {
        const richedit::ObjectTemplate kind =
            richedit::objectTemplates().value(choice.templateIndex);
        object.label = kind.fileName;
        object.bytes = richedit::templateBytes(kind);
    }
    beginPageEdit();
    QTextCursor cursor = Yazi->textCursor();
    cursor.insertImage(richedit::objectFormat(Yazi->document(), object));
    const int position = cursor.position() - 1;
    Yazi->setTextCursor(cursor);
    Yazi->ensureCursorVisible();
    if (!choice.fromFile)
        m_objectEditing->open(position);
}

// The properties of the one selected picture or object. A change the user
// confirms replaces the object in the page; opening hands it to its
// program.
void InsertController::ResimOzellikleri1Click() {
    if (Yazi->selectionType() != richedit::SelectionObject)
        return;
    QTextDocument* document = Yazi->document();
    // The cursor follows the object's place while the dialog is open.
    QTextCursor where = Yazi->textCursor();
    where.setPosition(where.selectionStart());
    const QTextImageFormat format = richedit::pictureFormatAt(document, where.position());
    if (!format.isValid())
        return;
    TObjectPropertiesDialog dialog(format, Yazi->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    int position = where.position();
    const bool replaceObject = dialog.changed() && dialog.object();
    if (replaceObject || dialog.sizeChanged()) {
        // Something else (a program saving the object) changed it meanwhile:
        // the user's change would undo that, so it is refused.
        if (richedit::pictureFormatAt(document, position) != format)
            throw platform::Error(
                QStringLiteral("Nesne bu arada değişti; özellikleri yeniden açın"));
        requireEditablePage();
        beginPageEdit();
        // The new object and its size are one step that "Geri" takes back.
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        if (replaceObject) {
            cursor.setPosition(position);
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            cursor.insertImage(richedit::objectFormat(document, *dialog.object()));
        }
        if (dialog.sizeChanged())
            richedit::resizePictureAt(document, position, dialog.shownSize());
        cursor.endEditBlock();
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        Yazi->setTextCursor(cursor);
    }
    if (dialog.openRequested())
        m_objectEditing->open(position);
}
