// The main window's insert commands: a text or RTF file's content, a
// picture file, an embedded object, and the selected object's properties.

#include "app/kitap.h"

#include "data/booktable.h"
#include "data/dbrichedit.h"
#include "editor/picturedialog.h"
#include "platform/application.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "richedit/picturefile.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Text files larger than this are not loaded into a page.
constexpr qint64 maxTextFileSize = 512LL * 1024 * 1024;

const QString invalidFormat = QStringLiteral("Geçersiz format seçtiniz");

// Runs a command; an error it raises goes to the application's error report
// instead of through Qt's frames.
template <typename Work> void reportErrors(Work work) {
    try {
        work();
    } catch (const platform::Error& error) {
        if (auto* app = platform::Application::instance())
            app->showException(error.text());
    } catch (const std::exception& error) {
        if (auto* app = platform::Application::instance())
            app->showException(QString::fromUtf8(error.what()));
    }
}

} // namespace

void TForm1::createInsertCommands() {
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: loading it then fails with the error.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    platform::setWindowsFilter(OpenDialog1, QStringLiteral("Text - Word Dosyalar (*.txt,*.rtf)|"
                                                           "*.txt;*.rtf|Text Dosyaları (*.txt)|"
                                                           "*.txt|Word Dosyası (*.rtf)|*.rtf"));
    OpenPictureDialog = new TOpenPictureDialog(this);

    auto action = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    const std::pair<const char*, void (TForm1::*)()> commands[] = {
        {"MetinEkle1", &TForm1::MetinEkle1Click},
        {"Resim1", &TForm1::InsertBitmap},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = action(name);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler = handler] {
            reportErrors([this, handler] { (this->*handler)(); });
        });
    }
}

// The commands change the page: a page that cannot be changed (the
// read-only switch, or no page chosen) refuses them before anything else.
void TForm1::requireEditablePage() {
    if (Yazi->QTextEdit::isReadOnly())
        throw platform::Error(QStringLiteral("Bu sayfa değiştirilemez: salt okunur ya da seçili "
                                             "bir alt konu yok"));
}

// Replaces the page's whole content with a file's. A ".txt" file is plain
// text; any other is RTF, read as plain text when it is not RTF. The page
// is put into editing first, as a paste would, so the loaded text is kept
// when the user moves on.
void TForm1::MetinEkle1Click() {
    const QString fileName = platform::runFileDialog(OpenDialog1);
    if (fileName.isEmpty())
        return;
    requireEditablePage();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxTextFileSize)
        throw platform::Error(invalidFormat);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(invalidFormat);
    if (!Table1->isEditing())
        Table1->edit();
    if (QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        rtf::readPlainText(bytes, Yazi->document());
    else
        rtf::read(bytes, Yazi->document());
    Yazi->moveCursor(QTextCursor::Start);
    Yazi->ensureCursorVisible();
}

// Loads the picture, puts it on the clipboard and pastes it over the
// selection. A picture that does not load leaves the clipboard and the page
// as they were.
void TForm1::InsertBitmap() {
    const QString fileName = platform::runFileDialog(OpenPictureDialog);
    if (fileName.isEmpty())
        return;
    requireEditablePage();
    const richedit::PictureFile picture = richedit::loadPictureFile(fileName);
    richedit::putPictureOnClipboard(picture);
    // The paste changes the page: the table goes into editing first, as the
    // editor does before any change.
    if (!Table1->isEditing())
        Table1->edit();
    // Our own picture format keeps the file's bytes in the page; anything
    // else on the clipboard is the editor's ordinary paste.
    QTextCursor cursor = Yazi->textCursor();
    if (!richedit::insertPictureFromMimeData(cursor, QGuiApplication::clipboard()->mimeData()))
        Yazi->paste();
    Yazi->setTextCursor(cursor);
    Yazi->ensureCursorVisible();
}
