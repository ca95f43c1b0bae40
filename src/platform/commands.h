#pragma once

#include <QKeySequence>

class QAbstractButton;
class QAction;
class QIcon;
class QObject;
class QWidget;

namespace platform {

// One command of the program as its menu item shows it: the name the item
// is found by, the caption, the key, the picture (-1 for none) and the status
// text (nullptr for none).
struct CommandEntry {
    const char* name = nullptr;
    const char* caption = nullptr;
    QKeySequence key;
    int picture = -1;
    const char* status = nullptr;
};

// Makes the command's action, owned by `owner`. Menu items show no tooltip:
// the status text goes to the status bar only.
QAction* makeCommand(QObject* owner, const CommandEntry& entry);

// A tool button as a second face of a command: a click triggers the action,
// and the button is enabled exactly when the action is.
void bindButton(QAbstractButton* button, QAction* command);

// The program's picture number `index` (":/icons/<index>.svg").
QIcon picture(int index);

// While one of these lives, each picture is read once: the tool bars and the
// menus share most of them, and reading an SVG picture is not cheap.
class PictureCache {
public:
    PictureCache();
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;
};

// Gives the keyboard to a control that is on screen and enabled; a hidden
// window or a disabled control keeps things as they are.
void focusIfShown(QWidget* control);

} // namespace platform
