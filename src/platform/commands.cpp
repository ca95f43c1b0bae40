/*
 * Turns command entries into actions, ties tool buttons to them and loads their icons. makeCommand
 * gets its icons through picture, which reuses those already loaded while a PictureCache lives.
 */
#include "platform/commands.h"

#include "platform/application.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QIcon>
#include <QWidget>

namespace platform {

namespace {

// Null unless a PictureCache lives. The count lets several overlap: with two alive, destroying one
// leaves the hash to the other, and the last one deletes it.
QHash<int, QIcon>* pictureCache = nullptr;
int pictureCacheUsers = 0;

} // namespace

QAction* makeCommand(QObject* owner, const CommandEntry& entry) {
    auto* action = new QAction(QString::fromUtf8(entry.caption), owner);
    action->setObjectName(QLatin1String(entry.name));
    if (entry.picture >= 0)
        action->setIcon(picture(entry.picture));
    action->setShortcut(entry.key);
    if (entry.status)
        setHint(action, QString::fromUtf8(entry.status), false);
    return action;
}

void bindButton(QAbstractButton* button, QAction* command) {
    // enabledChanged reports later changes only, so the present state is copied first.
    button->setEnabled(command->isEnabled());
    QObject::connect(button, &QAbstractButton::clicked, command, &QAction::trigger);
    QObject::connect(command, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
}

QIcon picture(int index) {
    if (pictureCache) {
        auto found = pictureCache->constFind(index);
        if (found != pictureCache->constEnd())
            return *found;
    }
    QIcon icon(QStringLiteral(":/icons/%1.svg").arg(index));
    if (pictureCache)
        pictureCache->insert(index, icon);
    return icon;
}

PictureCache::PictureCache() {
    if (pictureCacheUsers++ == 0)
        pictureCache = new QHash<int, QIcon>;
}

PictureCache::~PictureCache() {
    if (--pictureCacheUsers == 0) {
        delete pictureCache;
        pictureCache = nullptr;
    }
}

void focusIfShown(QWidget* control) {
    // isVisible is also false while a parent of the control is hidden.
    if (control && control->isVisible() && control->isEnabled())
        control->setFocus();
}

} // namespace platform
