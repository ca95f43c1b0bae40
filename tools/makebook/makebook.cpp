// makebook: builds a book file from an index of pages.
//
//   makebook INDEX SETTINGS OUTPUT
//
// The database password is read from the settings file SETTINGS (section
// "Veritabani", key "Sifre"), the same entry the program reads.
// INDEX is a UTF-8 text file with one page per line, "Konu<TAB>Altkonu<TAB>file"
// (the file relative to the index's folder, under "pages/"); lines that start
// with "#" and empty lines are skipped. Each file's bytes become the page.

#include "data/bookwriter.h"
#include "platform/error.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "makebook: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: makebook INDEX SETTINGS OUTPUT"));
    QFile index(args[1]);
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QDir pages(QFileInfo(args[1]).absoluteDir().filePath(QStringLiteral("pages")));
    const QString output = args[3];
    const QString temporary = output + QStringLiteral(".tmp");
    try {
        const QString password = platform::getPrivateProfileString(
            QStringLiteral("Veritabani"), QStringLiteral("Sifre"), QString(), args[2]);
        data::BookWriter writer(temporary, password);
        QTextStream in(&index);
        in.setEncoding(QStringConverter::Utf8);
        int lineNumber = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNumber;
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() != 3)
                return fail(QStringLiteral("%1:%2: expected three tab-separated fields")
                                .arg(args[1])
                                .arg(lineNumber));
            QFile page(pages.filePath(parts[2].trimmed()));
            if (!page.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read %1").arg(page.fileName()));
            writer.addPage(parts[0], parts[1], page.readAll());
        }
        writer.finish();
    } catch (const platform::Error& error) {
        QFile::remove(temporary);
        return fail(error.text());
    }
    QFile::remove(output);
    if (!QFile::rename(temporary, output))
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
