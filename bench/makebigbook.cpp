// makebigbook PAGES FOLDER [onetopic]: writes a big book for the benchmarks.

#include "bigbook.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: makebigbook PAGES FOLDER [onetopic]\n");
        return 2;
    }
    const bool oneTopic = argc > 3 && QByteArray(argv[3]) == "onetopic";
    bench::makeBigBook(QString::fromLocal8Bit(argv[2]), QByteArray(argv[1]).toInt(),
                       oneTopic ? bench::BookShape::OneTopic : bench::BookShape::Spread);
    return 0;
}
