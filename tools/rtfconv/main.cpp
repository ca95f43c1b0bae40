// rtfconv: shows what the RTF codec makes of a page file.
//   rtfconv --text FILE   the page's plain text, one line per paragraph (UTF-8)
//   rtfconv --rtf FILE    the RTF the writer gives for the page
//   rtfconv --html FILE   Qt's HTML of the page as read
#include "rtf/rtf.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: rtfconv --text|--rtf|--html FILE\n", stderr);
    return 2;
}

void put(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

} // namespace

int main(int argc, char** argv) {
    // No window is ever shown; fonts still need a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 3)
        return usage();
    const QByteArray mode = argv[1];
    if (mode != "--text" && mode != "--rtf" && mode != "--html")
        return usage();
    QGuiApplication app(argc, argv);

    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rtfconv: cannot read %s: %s\n", argv[2],
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "rtfconv: cannot read %s: %s\n", argv[2],
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }

    QTextDocument document;
    rtf::read(bytes, &document);
    if (mode == "--text") {
        QByteArray text = rtf::plainText(&document).toUtf8();
        if (!text.endsWith('\n'))
            text.append('\n');
        put(text);
    } else if (mode == "--rtf") {
        put(rtf::write(&document));
    } else {
        put(document.toHtml().toUtf8());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
