// Posts new pages to a book as fast as it can and prints the number of each
// page once its post has returned. The durability test kills it mid-stream.
//
// With a third argument "hold" it is instead another program holding the
// book: it opens a write transaction, writes a page in it, prints "held" and
// keeps the book locked until its input ends, then leaves without committing.

#include "data/booktable.h"
#include "data/sqlite.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

int hold(const char* fileName, const char* password) {
    data::SqliteDb db;
    if (db.open(QString::fromLocal8Bit(fileName)) != 0)
        return 3;
    db.key(QByteArray(password));
    db.exec("BEGIN IMMEDIATE");
    db.exec("INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES ('Başka', 'Program', 'x')");
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[3], "hold") == 0)
        return hold(argv[1], argv[2]);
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
