#pragma once

#include <QString>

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
};
