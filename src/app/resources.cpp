/*
 * Registers the compiled icons through a global-scope helper, once per process.
 */
#include "app/resources.h"

#include <QtGlobal>

static void initIcons() {
    Q_INIT_RESOURCE(icons);
}

void initResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    initIcons();
}
