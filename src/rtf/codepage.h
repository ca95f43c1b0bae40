#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace rtf::detail {

// A Windows code page as a decoding table, built once from glibc's iconv.
// Single-byte pages use only `single`; double-byte pages (932, 936, 949, 950,
// 1361) also mark their lead bytes and hold every lead/trail pair.
class CodePage {
public:
    // The code page with this number, or Windows-1252 when iconv does not
    // know it. Never null; the object lives until the program ends.
    static const CodePage* get(int number);

    // The Windows code page for an RTF \fcharset value; 0 when the charset
    // means "the document's code page".
    static int forCharset(int charset);

    int number() const { return m_number; }
    bool isDoubleByte() const { return m_pairs != nullptr; }
    bool isLead(unsigned char byte) const { return m_lead[byte]; }
    char16_t single(unsigned char byte) const { return m_single[byte]; }
    char16_t pair(unsigned char lead, unsigned char trail) const {
        return m_pairs[(lead << 8) | trail];
    }

private:
    explicit CodePage(int number);
    bool build(const char* iconvName);

    int m_number = 0;
    char16_t m_single[256] = {};
    bool m_lead[256] = {};
    std::unique_ptr<char16_t[]> m_pairs;
};

// Encodes one character in Windows-1254: the byte, or 0 when the code page
// has no such character (control characters below 0x20 also give 0).
unsigned char encode1254(char16_t ch);

// Decodes Windows-1254 bytes (used for plain text that is not UTF-8).
QString decode1254(const QByteArray& bytes);

} // namespace rtf::detail
