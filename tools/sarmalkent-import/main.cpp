// sarmalkent-import OLD.mdb NEW.mdb [--password-from INI]
//
// Converts an old book (a Jet 4 database) into a new book file encrypted
// with the same database password. The password comes from standard input
// (one line; asked for without echo on a terminal) or from the settings
// file's [Veritabani] Sifre entry, never from the command line, where other
// users of the machine could read it. The new book is always encrypted: an
// empty password is refused, also for an old book that had none (its new
// book then gets the password given here). Exit status 0 only when the new
// book was written and checked.

#include "import/jetimport.h"
#include "platform/error.h"
#include "platform/profile.h"
#include "platform/terminalpassword.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void say(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// How to give the password, for a run that gave none.
int noPassword() {
    say(QStringLiteral(
        "sarmalkent-import: veritabanı şifresi boş. Yeni kitap her zaman şifreyle korunur; "
        "eski kitabın şifresi yoksa yeni kitap için bir şifre seçin. Şifreyi standart girdiden "
        "bir satır olarak verin (terminalde ekrana yazılmadan sorulur; örneğin "
        "sarmalkent-import ESKİ.mdb YENİ.mdb < şifre.txt) ya da --password-from AYAR.ini ile "
        "ayar dosyasının [Veritabani] Sifre değerine yazın. Şifre komut satırında verilmez."));
    return kFailed;
}

int usage() {
    say(QStringLiteral("Kullanım: sarmalkent-import ESKİ.mdb YENİ.mdb [--password-from AYAR.ini]\n"
                       "Veritabanı şifresi standart girdiden (bir satır) ya da ayar dosyasının "
                       "[Veritabani] Sifre değerinden okunur."));
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString iniFile;
    const int at = int(args.indexOf(QStringLiteral("--password-from")));
    if (at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        iniFile = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() != 2 || args[0].startsWith(QLatin1Char('-')) ||
        args[1].startsWith(QLatin1Char('-')))
        return usage();

    try {
        QString password;
        if (iniFile.isEmpty()) {
            password = platform::readPasswordLine(QStringLiteral("Veritabanı şifresi: "));
        } else {
            if (!QFileInfo::exists(iniFile))
                throw platform::Error(QStringLiteral("%1 bulunamadı.").arg(iniFile));
            password = platform::getPrivateProfileString(
                QStringLiteral("Veritabani"), QStringLiteral("Sifre"), QString(), iniFile);
        }
        if (password.isEmpty())
            return noPassword();
        const import::ImportSummary summary = import::convertJetBook(args[0], password, args[1]);
        std::fputs(summary.text().toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const platform::Error& error) {
        say(QStringLiteral("sarmalkent-import: %1").arg(error.text()));
    } catch (const std::exception& error) {
        say(QStringLiteral("sarmalkent-import: beklenmeyen hata: %1")
                .arg(QString::fromLocal8Bit(error.what())));
    }
    return kFailed;
}
