/*
 * Runs an export from the command line without showing a window. The arguments are read into an
 * Options first, and a mistake there ends with the usage text before the book or its password is
 * touched. Then the password is read, from the settings file if one was named and otherwise as a
 * line of input, and exportBook() does the work on the calling thread. Messages go to standard
 * error, and the exit status tells success, a failed export and wrong usage apart.
 */
#include "export/exportcommand.h"

#include "export/bookexport.h"
#include "platform/error.h"
#include "platform/profile.h"
#include "platform/terminalpassword.h"
#include "platform/wipe.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bookexport {

namespace {

constexpr int kFailed = 1;
// Kept apart from kFailed so that a script can tell a wrong command line from an export that went
// wrong.
constexpr int kUsage = 2;

void say(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// Returns the status as well as printing, so the parser can leave with a single return. An empty
// `why` prints the usage text alone.
int usage(const QString& why) {
    if (!why.isEmpty())
        say(QStringLiteral("sarmalkent: %1").arg(why));
    say(QStringLiteral(
        "Kullanım: sarmalkent --export BİÇİM [--topic KONU | --page KONU/ALTKONU] "
        "[--password-from AYAR.ini] [--force] [--hidden] KİTAP HEDEF\n"
        "BİÇİM: pdf, odt, html, html-klasor (HEDEF bir klasör), epub, md, txt, rtf. Kitabın "
        "şifresi standart girdiden (bir satır) "
        "ya da "
        "ayar dosyasının [Veritabani] Sifre değerinden okunur; komut satırında verilmez. "
        "--force var olan hedefin yerine yazar, --hidden gizli metni de aktarır."));
    return kUsage;
}

} // namespace

// Works on the raw arguments, so it can be asked before an application object exists. The option
// counts only as the first argument, spelled exactly so.
bool asksForExport(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--export") == 0;
}

int runExportCommand(int argc, char** argv) {
    // No window is shown: the export works without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it;
    // a value the user has set is kept.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.takeFirst() != QLatin1String("--export"))
        return usage(QString());
    if (args.isEmpty())
        return usage(QStringLiteral("biçim verilmedi"));
    Options options;
    const QString formatText = args.takeFirst();
    if (!formatFromName(formatText, &options.format) || !formatSupported(options.format))
        return usage(QStringLiteral("bilinmeyen biçim: %1").arg(formatText));
    QString iniFile;
    QStringList files;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Takes the argument after an option as its value, whatever it looks like; false when the
        // option was the last one.
        auto value = [&](QString* into) {
            if (args.isEmpty())
                return false;
            *into = args.takeFirst();
            return true;
        };
        if (a == QLatin1String("--topic") || a == QLatin1String("--page")) {
            // Any earlier scope option has changed the kind, so this also refuses the same option
            // given twice.
            if (options.scope.kind != Scope::Book)
                return usage(QStringLiteral("--topic ve --page birlikte verilemez"));
            QString name;
            if (!value(&name) || name.isEmpty())
                return usage(QStringLiteral("%1 bir ad ister").arg(a));
            if (a == QLatin1String("--topic")) {
                options.scope.kind = Scope::Topic;
                options.scope.topic = name;
            } else {
                // Splits at the first slash: "A/B/C" means topic "A" and subtopic "B/C". A result
                // of -1 (no slash) or 0 (no topic before it) is refused.
                const qsizetype slash = name.indexOf(QLatin1Char('/'));
                if (slash <= 0)
                    return usage(QStringLiteral("--page KONU/ALTKONU biçiminde verilir"));
                options.scope.kind = Scope::Page;
                options.scope.topic = name.left(slash);
                options.scope.subtopic = name.mid(slash + 1);
            }
        } else if (a == QLatin1String("--password-from")) {
            if (!value(&iniFile))
                return usage(QStringLiteral("--password-from bir ayar dosyası ister"));
        } else if (a == QLatin1String("--force")) {
            options.replace = true;
        } else if (a == QLatin1String("--hidden")) {
            options.includeHidden = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // A lone "-" does not come here; it counts as a file name.
            return usage(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
        } else {
            files << a;
        }
    }
    if (files.size() != 2)
        return usage(QStringLiteral("bir kitap ve bir hedef dosyası verilmeli"));
    options.target = files[1];
    try {
        Source source;
        source.fileName = files[0];
        // Checked before the password is asked for, so a mistyped path fails at once.
        if (!QFileInfo(source.fileName).isFile())
            throw platform::Error(QStringLiteral("Kitap dosyası bulunamadı: %1").arg(files[0]));
        if (iniFile.isEmpty()) {
            source.password = platform::readPasswordLine(QStringLiteral("Kitabın şifresi: "));
        } else {
            if (!QFileInfo::exists(iniFile))
                throw platform::Error(QStringLiteral("%1 bulunamadı.").arg(iniFile));
            source.password = platform::getPrivateProfileString(
                QStringLiteral("Veritabani"), QStringLiteral("Sifre"), QString(), iniFile);
        }
        // No Progress is passed: the run reports no pages and has no cancel flag.
        const int pages = exportBook(source, options);
        platform::wipe(source.password);
        say(QStringLiteral("%1 sayfa %2 dosyasına yazıldı.").arg(pages).arg(options.target));
        return 0;
    } catch (const platform::Error& error) {
        say(QStringLiteral("sarmalkent: %1").arg(error.text()));
    } catch (const std::exception& error) {
        say(QStringLiteral("sarmalkent: beklenmeyen hata: %1")
                .arg(QString::fromLocal8Bit(error.what())));
    }
    return kFailed;
}

} // namespace bookexport
