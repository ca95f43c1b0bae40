// Posts new pages to a book as fast as it can and prints the number of each
// page once its post has returned. The durability test kills it mid-stream.

#include "data/booktable.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    data::BookTable table;
    table.setFileName(QString::fromLocal8Bit(argv[1]));
    table.setPassword(QString::fromLocal8Bit(argv[2]));
    table.open();
    for (int i = 1;; ++i) {
        table.insert();
        table.setFieldValue("Konu", QStringLiteral("Dayanıklılık"));
        table.setFieldValue("Altkonu", QString::number(i));
        table.setFieldValue("Aciklama", QByteArray(2000, 'x'));
        table.post();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
