// The main window's view settings file: which bars and formatting controls
// show, where the two tool bars are docked, the View menu's check marks, the
// read-only flags, whether the book is open, the width of the tree panel,
// spell checking and the book search's panel.
// Written entry by entry at every close, read once when the window is first
// shown. Every other line of the file is left as it is.

#include "app/kitap.h"

#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "editor/formatcontroller.h"
#include "platform/profile.h"
#include "platform/programpaths.h"
#include "search/searchcontroller.h"
#include "spell/spellcontroller.h"
#include "spell/speller.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace {

const QString kAraclar = QStringLiteral("Araclar");
const QString kKonumlar = QStringLiteral("Konumlar");
const QString kOnay = QStringLiteral("Onay");
const QString kSaltOkunur = QStringLiteral("Salt Okunur");
const QString kAktivasyon = QStringLiteral("Aktivasyon");
const QString kGorunum = QStringLiteral("Gorunum");
const QString kGrid = QStringLiteral("Grid");
const QString kYazim = QStringLiteral("Yazim");
const QString kArama = QStringLiteral("Arama");

// The editor keeps at least this much of the window when the file asks for
// a tree panel wider than the window.
constexpr int kEditorReserve = 200;

// One open of the settings file: reads and writes name the file once.
class ViewFile {
public:
    ViewFile() : m_name(IniFileName()) {}

    bool readBool(const QString& section, const QString& key, bool def) const {
        return platform::getPrivateProfileBool(section, key, def, m_name);
    }
    int readInt(const QString& section, const QString& key, int def) const {
        return platform::getPrivateProfileInt(section, key, def, m_name);
    }
    void writeBool(const QString& section, const QString& key, bool value) const {
        platform::writePrivateProfileBool(section, key, value, m_name);
    }
    void writeInt(const QString& section, const QString& key, int value) const {
        platform::writePrivateProfileString(section, key, QString::number(value), m_name);
    }

private:
    QString m_name;
};

// The width the window has or, maximised, is about to have: at the first
// show the window manager may not have applied the maximised size yet.
int windowWidthOf(const QWidget* window) {
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (const QScreen* screen = window->screen())
            return std::max(window->width(), screen->availableGeometry().width());
    }
    return window->width();
}

// A width from the file: below 0 the panel collapses, as a drag to the edge
// does; wider than the window less the editor's reserve it is brought down
// so that the editor never disappears.
int clampedTreePanelWidth(int width, int windowWidth) {
    return std::max(0, std::min(width, windowWidth - kEditorReserve));
}

QString gorunumKey(int index) {
    return QStringLiteral("B%1").arg(index + 1);
}

} // namespace

const QStringList& TForm1::formatControlNames() {
    return FormatController::formatControlNames();
}

bool TForm1::isFormatControlShown(const QString& name) const {
    return m_format->isFormatControlShown(name);
}

void TForm1::setFormatControlShown(const QString& name, bool shown) {
    m_format->setFormatControlShown(name, shown);
}

int TForm1::treePanelWidth() const {
    const QList<int> sizes = Splitter1->sizes();
    return sizes.isEmpty() ? Panel2->width() : sizes.first();
}

void TForm1::setTreePanelWidth(int width) {
    // The editor panel takes what is left; it grows with the window while
    // the tree panel keeps its width.
    const int rest = std::max(Splitter1->width() - width, 1);
    Splitter1->setSizes({width, rest});
}

void TForm1::SaveViewSettings() {
    const ViewFile file;
    file.writeBool(kAraclar, QStringLiteral("A1"), ToolBar1->isVisibleTo(this));
    file.writeBool(kAraclar, QStringLiteral("A2"), ToolBar2->isVisibleTo(this));
    file.writeBool(kAraclar, QStringLiteral("A4"), StatusBar1->isVisibleTo(this));
    file.writeBool(kKonumlar, QStringLiteral("A1"), isToolBar1Left());
    file.writeBool(kKonumlar, QStringLiteral("A2"), isToolBar2Top());
    file.writeBool(kOnay, QStringLiteral("A1"), AracCubugu1->isChecked());
    file.writeBool(kOnay, QStringLiteral("A2"), Bicimlendirme1->isChecked());
    file.writeBool(kOnay, QStringLiteral("A4"), DurumCubugu1->isChecked());
    file.writeBool(kSaltOkunur, QStringLiteral("Alan"), Yazi->isReadOnly());
    file.writeBool(kSaltOkunur, QStringLiteral("Liste"), TreeView1->isReadOnly());
    // A start whose book could not be opened says nothing about whether
    // the user wants the book open: the next start must open it again.
    if (Table1->active() || m_closedBySettings)
        file.writeBool(kAktivasyon, QStringLiteral("T1"), Table1->active());
    const QStringList& names = formatControlNames();
    for (int i = 0; i < names.size(); ++i)
        file.writeBool(kGorunum, gorunumKey(i), isFormatControlShown(names[i]));
    file.writeInt(kGrid, QStringLiteral("B5"), treePanelWidth());
    // Spell checking, in a section of its own after the others.
    file.writeBool(kYazim, QStringLiteral("Denetim"), m_spell->isOn());
    if (!m_spell->language().isEmpty())
        platform::writePrivateProfileString(kYazim, QStringLiteral("Dil"), m_spell->language(),
                                            IniFileName());
    // The book search's panel, in a section of its own after the others.
    if (const auto* finder = findChild<search::SearchController*>()) {
        const search::SearchController::PanelState panel = finder->panelState();
        file.writeBool(kArama, QStringLiteral("Goster"), panel.shown);
        file.writeBool(kArama, QStringLiteral("TurkceHarfler"), panel.plainLetters);
        file.writeInt(kArama, QStringLiteral("Yer"), int(panel.area));
        file.writeBool(kArama, QStringLiteral("Yuzer"), panel.floating);
        file.writeInt(kArama, QStringLiteral("Boyut"), panel.size);
    }
}

void TForm1::LoadViewSettings() {
    const ViewFile file;
    // Each entry is applied as soon as it is read; a missing or unreadable
    // one keeps what the window shows now, except the docking, which falls
    // back to the designed places.
    ToolBar1->setVisible(
        file.readBool(kAraclar, QStringLiteral("A1"), ToolBar1->isVisibleTo(this)));
    ToolBar2->setVisible(
        file.readBool(kAraclar, QStringLiteral("A2"), ToolBar2->isVisibleTo(this)));
    StatusBar1->setVisible(
        file.readBool(kAraclar, QStringLiteral("A4"), StatusBar1->isVisibleTo(this)));
    setToolBar1Left(file.readBool(kKonumlar, QStringLiteral("A1"), false));
    setToolBar2Top(file.readBool(kKonumlar, QStringLiteral("A2"), false));
    AracCubugu1->setChecked(file.readBool(kOnay, QStringLiteral("A1"), AracCubugu1->isChecked()));
    Bicimlendirme1->setChecked(
        file.readBool(kOnay, QStringLiteral("A2"), Bicimlendirme1->isChecked()));
    DurumCubugu1->setChecked(file.readBool(kOnay, QStringLiteral("A4"), DurumCubugu1->isChecked()));
    // The size box changes the page's text like the editor does: it follows
    // the editor's flag, as the read-only switch sets them together.
    const bool contentReadOnly =
        file.readBool(kSaltOkunur, QStringLiteral("Alan"), Yazi->isReadOnly());
    Yazi->setReadOnly(contentReadOnly);
    Edit1->setReadOnly(contentReadOnly);
    TreeView1->setReadOnly(
        file.readBool(kSaltOkunur, QStringLiteral("Liste"), TreeView1->isReadOnly()));
    // The book was opened when the window was made, and a failure to open
    // it was reported then: the entry can only close it.
    if (Table1->active() && !file.readBool(kAktivasyon, QStringLiteral("T1"), true)) {
        Table1->close();
        m_closedBySettings = true;
    }
    const QStringList& names = formatControlNames();
    for (int i = 0; i < names.size(); ++i)
        setFormatControlShown(
            names[i], file.readBool(kGorunum, gorunumKey(i), isFormatControlShown(names[i])));
    setTreePanelWidth(clampedTreePanelWidth(
        file.readInt(kGrid, QStringLiteral("B5"), treePanelWidth()), windowWidthOf(this)));
    // A language no longer installed keeps the one in use.
    m_spell->setLanguage(platform::getPrivateProfileString(kYazim, QStringLiteral("Dil"),
                                                           m_spell->language(), IniFileName()));
    m_spell->setOn(file.readBool(kYazim, QStringLiteral("Denetim"), m_spell->isOn()));
    if (auto* finder = findChild<search::SearchController*>()) {
        search::SearchController::PanelState panel = finder->panelState();
        panel.shown = file.readBool(kArama, QStringLiteral("Goster"), panel.shown);
        panel.plainLetters =
            file.readBool(kArama, QStringLiteral("TurkceHarfler"), panel.plainLetters);
        panel.area = Qt::DockWidgetArea(file.readInt(kArama, QStringLiteral("Yer"), panel.area));
        panel.floating = file.readBool(kArama, QStringLiteral("Yuzer"), panel.floating);
        panel.size = file.readInt(kArama, QStringLiteral("Boyut"), 0);
        finder->setPanelState(panel);
    }
}

bool TForm1::isSpellCheckAvailable() const {
    return m_spell->isAvailable();
}

bool TForm1::isSpellChecking() const {
    return m_spell->isOn();
}

void TForm1::setSpellChecking(bool on) {
    m_spell->setOn(on);
}

QList<std::pair<QString, QString>> TForm1::spellLanguages() const {
    QList<std::pair<QString, QString>> list;
    const QStringList codes = m_spell->languages();
    for (const QString& code : codes)
        list.append({code, spell::Speller::languageName(code)});
    return list;
}

QString TForm1::spellLanguage() const {
    return m_spell->language();
}

void TForm1::setSpellLanguage(const QString& code) {
    m_spell->setLanguage(code);
}
