#include "import/pagebytes.h"

#include "rtf/codepage.h"

#include <QString>

#include <array>

namespace import {
namespace {

// Unicode -> Windows-1254 for the upper half. Windows turns the five unused
// bytes of the code page into U+0081, U+008D... and back again; we do the same.
class Encoder {
public:
    Encoder() {
        m_table.fill(0);
        const auto* page = rtf::detail::CodePage::get(1254);
        for (int b = 0x80; b < 0x100; ++b) {
            char16_t ch = page->single(static_cast<unsigned char>(b));
            if (ch == 0 || ch == 0xFFFD)
                ch = char16_t(b);
            m_table[ch] = static_cast<unsigned char>(b);
        }
    }
    // 0 when the code page has no byte for the character.
    unsigned char encode(char16_t ch) const { return ch < 0x80 ? ch : m_table[ch]; }

private:
    std::array<unsigned char, 0x10000> m_table;
};

const Encoder& encoder() {
    static const Encoder instance;
    return instance;
}

} // namespace

PageBytes pageBytes(const QVariant& page) {
    PageBytes result;
    if (page.isNull())
        return result;
    if (page.typeId() == QMetaType::QByteArray) {
        result.bytes = page.toByteArray();
        return result;
    }
    const QString text = page.toString();
    const Encoder& enc = encoder();
    QByteArray bytes;
    bytes.reserve(text.size());
    bool complete = true;
    for (const QChar c : text) {
        const char16_t ch = c.unicode();
        const unsigned char b = enc.encode(ch);
        if (b == 0 && ch != 0) {
            complete = false;
            break;
        }
        bytes.append(static_cast<char>(b));
    }
    if (complete) {
        result.bytes = bytes;
        return result;
    }
    result.recoded = true;
    if (!text.startsWith(QLatin1String("{\\rtf"))) {
        result.bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        return result;
    }
    // RTF carries any UTF-16 unit as \uN (signed) followed by one stand-in.
    bytes.clear();
    for (const QChar c : text) {
        const char16_t ch = c.unicode();
        const unsigned char b = enc.encode(ch);
        if (b != 0 || ch == 0)
            bytes.append(static_cast<char>(b));
        else
            bytes.append("\\u" + QByteArray::number(qint16(ch)) + '?');
    }
    result.bytes = bytes;
    return result;
}

} // namespace import
