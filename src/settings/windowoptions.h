#pragma once

#include <QList>
#include <QString>

#include <utility>

// What the settings dialog shows and changes of the main window: where the
// two tool bars are docked, the read-only switch of the book's content, and
// which formatting controls are shown.
class WindowOptions {
public:
    virtual ~WindowOptions() = default;
    virtual bool isToolBar1Left() const = 0;
    virtual void setToolBar1Left(bool left) = 0;
    virtual bool isToolBar2Top() const = 0;
    virtual void setToolBar2Top(bool top) = 0;
    virtual bool isReadOnly() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    virtual bool isFormatControlShown(const QString& name) const = 0;
    virtual void setFormatControlShown(const QString& name, bool shown) = 0;

    // Spell checking: whether a dictionary is installed, the switch, and the
    // dictionary in use among the installed ones (code and name, the
    // program's preferred first).
    virtual bool isSpellCheckAvailable() const { return false; }
    virtual bool isSpellChecking() const { return false; }
    virtual void setSpellChecking(bool on) {}
    virtual QList<std::pair<QString, QString>> spellLanguages() const { return {}; }
    virtual QString spellLanguage() const { return QString(); }
    virtual void setSpellLanguage(const QString& code) {}
};
