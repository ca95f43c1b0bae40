#include "platform/privatecopy.h"

#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

namespace platform {

bool copyPrivately(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile copy(to + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        return false;
    // In blocks, so that a big book is not read into memory whole.
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty())
        if (copy.write(block) != block.size())
            return false;
    if (source.error() != QFileDevice::NoError || !copy.flush() || ::fsync(copy.handle()) != 0)
        return false;
    copy.setAutoRemove(false);
    if (copy.rename(to))
        return true;
    copy.remove();
    return false;
}

} // namespace platform
