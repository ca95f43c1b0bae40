/*
 * Turns the arguments into a CommandLine and supplies the help and version texts. parseCommandLine
 * reads from left to right and returns at the first argument that settles the outcome, so a help
 * word before a bad option wins and one after it is not reached. asksForHelpOrVersion is a
 * separate, simpler scan of the raw arguments that shares the same word tests.
 */
#include "app/commandline.h"

#ifndef SK_VERSION
// Has to be a string literal, since versionText joins it to its neighbours at compile time.
#define SK_VERSION "0"
#endif

namespace {

bool isHelp(const QString& a) {
    return a == QLatin1String("-h") || a == QLatin1String("--help") ||
           a == QLatin1String("--yardim") || a == QLatin1String("-?");
}

bool isVersion(const QString& a) {
    return a == QLatin1String("-v") || a == QLatin1String("--version") ||
           a == QLatin1String("--surum");
}

} // namespace

// Expects the arguments without the program's name, which would otherwise be taken as the book.
CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& a : arguments) {
        // Only the first "--" is dropped. After it everything is a file name, so "-- -h" opens a
        // book called "-h".
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && isHelp(a)) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (!optionsEnded && isVersion(a)) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        // A lone "-" is not an option; it goes on as a book name.
        if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            line.action = CommandLine::Action::Invalid;
            line.error = QStringLiteral("bilinmeyen seçenek: %1").arg(a);
            return line;
        }
        // An empty line.book means that no book was given yet. That is why an empty name is
        // refused below: once stored, it could not be told from no name, and a second book would
        // slip through.
        if (!line.book.isEmpty()) {
            line.action = CommandLine::Action::Invalid;
            line.error = QStringLiteral("yalnızca bir kitap dosyası verilebilir");
            return line;
        }
        if (a.isEmpty()) {
            line.action = CommandLine::Action::Invalid;
            line.error = QStringLiteral("kitap dosyasının adı boş");
            return line;
        }
        line.book = a;
    }
    return line;
}

// Works on plain argv, so it needs no application object. It starts at 1 to skip the program's
// name and stops at "--", where parseCommandLine also stops looking for options.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--"))
            return false;
        if (isHelp(a) || isVersion(a))
            return true;
    }
    return false;
}

QString helpText() {
    return QStringLiteral(
        "Kullanım: sarmalkent [SEÇENEK] [KİTAP]\n"
        "\n"
        "Konu ve alt konulardan oluşan bir kitabı okuma ve düzenleme programı.\n"
        "\n"
        "KİTAP verilmezse çalışılan klasördeki Data.mdb açılır; o da yoksa\n"
        "başlangıç sayfası gösterilir. Kitabın klasöründe yazılabilir bir\n"
        "Sarmalkent.ini varsa görünüm ayarları ve kitabın şifresi oradan okunur;\n"
        "yoksa kullanıcının ayar klasöründeki Sarmalkent.ini\n"
        "(~/.config/sarmalkent/Sarmalkent.ini) kullanılır ve kitabın şifresi\n"
        "açmazsa sorulur. Açık olan bir kitap ikinci kez başlatılırsa açık\n"
        "pencere öne gelir.\n"
        "\n"
        "Seçenekler:\n"
        "  -h, --help       bu yardımı gösterir ve çıkar\n"
        "  -v, --version    sürüm bilgisini gösterir ve çıkar\n"
        "  --export BİÇİM [--topic KONU | --page KONU/ALTKONU] KİTAP HEDEF\n"
        "                   kitabı pencere açmadan dışa aktarır (pdf, odt, html,\n"
        "                   epub, md, txt, rtf); şifre standart girdiden ya da\n"
        "                   --password-from AYAR.ini ile okunur, --force var olan\n"
        "                   hedefin yerine yazar\n"
        "\n"
        "Çıkış durumu: 0 başarılı, 1 program başlatılamadı, 2 geçersiz komut satırı.\n");
}

QString versionText() {
    return QStringLiteral("Sarmalkent " SK_VERSION "\n");
}
