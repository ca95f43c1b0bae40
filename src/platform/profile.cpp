#include "profile.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cctype>
#include <climits>
#include <optional>

namespace platform {
namespace {

constexpr const char* kAnsiCodePage = "windows-1254";

// An INI file kept as raw lines, each with its own line ending, so that a
// write can change one line and leave every other byte as it was.
struct IniText {
    QList<QByteArray> lines; // each line including its ending ("\n", "\r\n" or none at the end)
    bool utf8 = true;        // false: the file is not valid UTF-8 and is read as Windows-1254
};

// Where a key sits in the file.
struct KeyPlace {
    qsizetype sectionLine = -1; // the header line, -1 when the section is missing
    qsizetype lastLine = -1;    // the last non-blank line of the section
    qsizetype keyLine = -1;     // -1 when the key is missing
};

IniText splitLines(const QByteArray& bytes) {
    IniText ini;
    QStringDecoder check(QStringConverter::Utf8);
    const QString decoded = check.decode(bytes); // decoding runs only when the result is used
    ini.utf8 = !check.hasError();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        ini.lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return ini;
}

QByteArray withoutEnding(const QByteArray& line) {
    qsizetype n = line.size();
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    return line.left(n);
}

QString decodeLine(const QByteArray& line, bool utf8) {
    QByteArray body = withoutEnding(line);
    if (utf8)
        return QString::fromUtf8(body);
    QStringDecoder ansi(kAnsiCodePage);
    return ansi.decode(body);
}

// Section and key names match without regard to ASCII case only.
bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// The name of a "[name]" header line, or nothing for other lines.
std::optional<QString> sectionName(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QChar(0xFEFF)))
        t = t.mid(1).trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The key of a "key=value" line, or nothing for other lines.
std::optional<QString> keyName(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0 || isComment(t))
        return std::nullopt;
    return t.left(eq).trimmed();
}

KeyPlace findKey(const IniText& ini, const QString& section, const QString& key) {
    KeyPlace place;
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        const QString text = decodeLine(ini.lines[i], ini.utf8);
        if (const auto name = sectionName(text)) {
            if (place.sectionLine >= 0)
                break; // the first matching section ends here
            if (sameName(*name, section))
                place.sectionLine = place.lastLine = i;
            continue;
        }
        if (place.sectionLine < 0)
            continue;
        if (!text.trimmed().isEmpty())
            place.lastLine = i;
        const auto name = keyName(text);
        if (place.keyLine < 0 && name && sameName(*name, key))
            place.keyLine = i;
    }
    return place;
}

// A read strips blanks and one pair of enclosing quotes.
QString valueOf(const QString& line) {
    QString v = line.mid(line.indexOf('=') + 1).trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

std::optional<QByteArray> readBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QByteArray lineEnding(const IniText& ini) {
    for (const QByteArray& line : ini.lines) {
        if (line.endsWith("\r\n"))
            return "\r\n";
        if (line.endsWith('\n'))
            return "\n";
    }
    return "\n";
}

// Encodes new text in the file's own encoding. A Windows-1254 file that
// cannot hold the text is turned into UTF-8 as a whole rather than losing
// characters.
QByteArray encodeFor(IniText& ini, const QString& text) {
    if (ini.utf8)
        return text.toUtf8();
    QStringEncoder ansi(kAnsiCodePage);
    QByteArray bytes = ansi.encode(text);
    if (!ansi.hasError())
        return bytes;
    for (QByteArray& line : ini.lines) {
        QStringDecoder decoder(kAnsiCodePage);
        line = QString(decoder.decode(line)).toUtf8();
    }
    ini.utf8 = true;
    return text.toUtf8();
}

void ensureEnding(QByteArray& line, const QByteArray& eol) {
    if (!line.endsWith('\n'))
        line += eol;
}

void setValue(IniText& ini, const QString& section, const QString& key, const QString& value) {
    const KeyPlace place = findKey(ini, section, key);
    const QByteArray eol = lineEnding(ini);
    if (place.keyLine >= 0) {
        // Keep the line up to the "=" and the blanks after it, and its ending.
        QByteArray& line = ini.lines[place.keyLine];
        const QByteArray body = withoutEnding(line);
        qsizetype start = body.indexOf('=') + 1;
        while (start < body.size() && (body[start] == ' ' || body[start] == '\t'))
            ++start;
        const QByteArray ending = line.mid(body.size());
        const QByteArray encoded = encodeFor(ini, value);
        QByteArray& again = ini.lines[place.keyLine]; // encodeFor may have re-encoded the lines
        again = again.left(again.size() - ending.size() - (body.size() - start)) + encoded + ending;
        return;
    }
    const QByteArray entry = encodeFor(ini, key + '=' + value) + eol;
    if (place.sectionLine >= 0) {
        ensureEnding(ini.lines[place.lastLine], eol);
        ini.lines.insert(place.lastLine + 1, entry);
        return;
    }
    const QByteArray header = encodeFor(ini, '[' + section + ']') + eol;
    if (!ini.lines.isEmpty()) {
        ensureEnding(ini.lines.last(), eol);
        if (!withoutEnding(ini.lines.last()).trimmed().isEmpty())
            ini.lines.append(eol);
    }
    ini.lines.append(header);
    ini.lines.append(entry);
}

[[noreturn]] void writeFailed(const QString& fileName) {
    throw Error(QStringLiteral("Unable to write to %1").arg(fileName));
}

} // namespace

QString getPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& fileName) {
    const auto bytes = readBytes(fileName);
    if (!bytes)
        return def;
    const IniText ini = splitLines(*bytes);
    const KeyPlace place = findKey(ini, section, key);
    if (place.keyLine < 0)
        return def;
    return valueOf(decodeLine(ini.lines[place.keyLine], ini.utf8));
}

void writePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName) {
    IniText ini;
    if (QFileInfo::exists(fileName)) {
        // A file that exists but cannot be read must not be replaced by a new one.
        const auto bytes = readBytes(fileName);
        if (!bytes)
            writeFailed(fileName);
        ini = splitLines(*bytes);
    }
    setValue(ini, section, key, value);

    // A temporary file in the same folder, renamed over the old one, so that
    // a crash never leaves half a file.
    // Unbuffered and in one piece: a buffered QSaveFile can commit a file
    // that a full disk cut short, while here a short write shows at once.
    const QByteArray content = ini.lines.join();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        writeFailed(fileName);
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        writeFailed(fileName);
    }
    if (!file.commit())
        writeFailed(fileName);
}

bool parseProfileInt(const QString& text, int* value) {
    QString t = text.trimmed();
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        t = '$' + t.mid(2);
    const bool negative = t.startsWith('-');
    if (negative || t.startsWith('+'))
        t = t.mid(1);
    const bool hex = t.startsWith('$');
    const QString digits = hex ? t.mid(1) : t;
    const int base = hex ? 16 : 10;
    if (digits.isEmpty() || digits.size() > 20)
        return false;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool digit = u < 128 && (hex ? std::isxdigit(u) : std::isdigit(u));
        if (!digit)
            return false;
    }
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok, base);
    if (!ok)
        return false;
    qlonglong result = 0;
    if (hex) {
        // Hexadecimal covers the full 32 bits: "$FFFFFFFF" is -1.
        if (number > 0xFFFFFFFFull)
            return false;
        result = static_cast<qint32>(static_cast<quint32>(number));
    } else {
        if (number > 0x80000000ull)
            return false;
        result = static_cast<qlonglong>(number);
    }
    if (negative)
        result = -result;
    if (result > INT_MAX || result < INT_MIN)
        return false;
    if (value)
        *value = static_cast<int>(result);
    return true;
}

int getPrivateProfileInt(const QString& section, const QString& key, int def,
                         const QString& fileName) {
    int value = 0;
    if (!parseProfileInt(getPrivateProfileString(section, key, QString(), fileName), &value))
        return def;
    return value;
}

bool getPrivateProfileBool(const QString& section, const QString& key, bool def,
                           const QString& fileName) {
    return getPrivateProfileInt(section, key, def ? 1 : 0, fileName) != 0;
}

void writePrivateProfileBool(const QString& section, const QString& key, bool value,
                             const QString& fileName) {
    writePrivateProfileString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"),
                              fileName);
}

QString winIniPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("win.ini"));
}

void ensurePrivateFile(const QString& fileName) {
    if (QFileInfo::exists(fileName))
        return;
    // Created readable and writable by its owner only; later atomic writes
    // keep these permissions. A failure here shows up as the write's error.
    QFile file(fileName);
    (void)file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace platform
