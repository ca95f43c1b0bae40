/*
 * Passes an error text to the Application object, or to Qt's warning log without one.
 */
#include "platform/guard.h"

#include "platform/application.h"

#include <QtGlobal>

namespace platform {

void reportError(const QString& text) {
    if (auto* app = Application::instance()) {
        app->showException(text);
        return;
    }
    qWarning("%s", qPrintable(text));
}

} // namespace platform
