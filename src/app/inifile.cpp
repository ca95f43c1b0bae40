#include "app/inifile.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overrideName() {
    static QString name;
    return name;
}
} // namespace

QString IniFileName() {
    if (!overrideName().isEmpty())
        return overrideName();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Sarmalkent.ini"));
}

void setIniFileNameForTests(const QString& fileName) {
    overrideName() = fileName;
}
