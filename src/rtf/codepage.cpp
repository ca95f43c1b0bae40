/*
 * Builds decoding tables by asking iconv about each byte, and for double-byte pages about lead and
 * trail pairs, so later decoding is plain array lookup. CodePage::get() builds a page on first
 * request and keeps it in a map guarded by a mutex. The Windows-1254 encoder is that page's table
 * turned round, also built on first use.
 */
#include "rtf/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace rtf::detail {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Converts one short byte sequence to a single UTF-16 unit. Returns 0 when
// the sequence is invalid, 1 when it is valid, 2 when it is incomplete
// (the first byte of a double-byte character).
int convert(iconv_t cd, const unsigned char* bytes, size_t count, char16_t* out) {
    // One descriptor serves every sequence, so its state is reset first; otherwise an incomplete
    // lead byte could affect the next conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    size_t inLeft = count;
    // Room for more than one unit lets a result of two units be seen and refused below.
    char16_t buffer[4];
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (r == size_t(-1)) {
        // EINVAL is iconv's answer for input that ends inside a character, which is how lead bytes
        // are found.
        if (errno == EINVAL)
            return 2;
        return 0;
    }
    // Flush any shift state; none of the Windows pages has one.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    // Counted after the flush, so a character released by it is included.
    const size_t produced = (sizeof buffer - outLeft) / sizeof(char16_t);
    if (produced != 1)
        return 0;
    *out = buffer[0];
    return 1;
}

std::string iconvName(int number) {
    switch (number) {
    case 10000:
        return "MACINTOSH";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(number);
    }
}

} // namespace

CodePage::CodePage(int number) : m_number(number) {}

// Returns false only when iconv cannot open the name, and the tables are then untouched.
bool CodePage::build(const char* name) {
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1))
        return false;
    bool anyLead = false;
    // In page 932 the byte 0x41 converts to one unit, while 0x81 alone is incomplete and is marked
    // as a lead byte.
    for (int b = 0; b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        char16_t ch = kReplacement;
        const int r = convert(cd, &byte, 1, &ch);
        if (r == 2) {
            m_lead[b] = true;
            anyLead = true;
            ch = kReplacement;
        } else if (r == 0) {
            ch = kReplacement;
        }
        m_single[b] = ch;
    }
    // Without lead bytes m_pairs stays null, which is what isDoubleByte() tests; pair() must not
    // be called on such a page.
    if (anyLead) {
        m_pairs = std::make_unique<char16_t[]>(65536);
        std::fill_n(m_pairs.get(), 65536, kReplacement);
        for (int lead = 0; lead < 256; ++lead) {
            if (!m_lead[lead])
                continue;
            // Trail bytes below 0x20 are not tried, so their pairs keep the replacement character.
            // Lead 0x81 with trail 0x40 is stored at index 0x8140.
            for (int trail = 0x20; trail < 256; ++trail) {
                const unsigned char seq[2] = {static_cast<unsigned char>(lead),
                                              static_cast<unsigned char>(trail)};
                char16_t ch = kReplacement;
                if (convert(cd, seq, 2, &ch) == 1)
                    m_pairs[(lead << 8) | trail] = ch;
            }
        }
    }
    iconv_close(cd);
    return true;
}

const CodePage* CodePage::get(int number) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    // UTF-8 and UTF-16 are not byte code pages in the RTF sense; anything
    // not given, or unknown to iconv, is read as Windows-1252.
    if (number <= 0 || number == 65001 || number == 1200 || number == 1201 || number > 65535)
        number = 1252;
    // Held while building too, so two threads asking for the same page cannot both build it.
    std::lock_guard lock(mutex);
    auto it = pages.find(number);
    if (it != pages.end())
        return it->second.get();
    auto page = std::unique_ptr<CodePage>(new CodePage(number));
    if (!page->build(iconvName(number).c_str())) {
        // The fallback is stored under the requested number: number() still returns that number,
        // and iconv is not asked for it again.
        page = std::unique_ptr<CodePage>(new CodePage(number));
        page->build("CP1252");
    }
    // Taken before the move empties `page`. The map owns the object through a pointer, so the
    // address stays valid as the map grows.
    CodePage* result = page.get();
    pages.emplace(number, std::move(page));
    return result;
}

int CodePage::forCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        // 0 (ANSI), 1 (default), 2 (symbol) and unknown values: the
        // document's own code page.
        return 0;
    }
}

namespace {

struct Encoder1254 {
    std::array<unsigned char, 65536> bytes{};
    Encoder1254() {
        const CodePage* page = CodePage::get(1254);
        for (int b = 0x20; b < 256; ++b) {
            const char16_t ch = page->single(static_cast<unsigned char>(b));
            // If two bytes decode to the same character, the lower one wins. Undefined bytes are
            // left out, so U+FFFD itself encodes to 0.
            if (ch != kReplacement && bytes[ch] == 0)
                bytes[ch] = static_cast<unsigned char>(b);
        }
    }
};

} // namespace

unsigned char encode1254(char16_t ch) {
    // The array has an entry for every char16_t value, so no range check is needed; the euro sign
    // U+20AC gives 0x80.
    static const Encoder1254 encoder;
    return encoder.bytes[ch];
}

QString decode1254(const QByteArray& bytes) {
    const CodePage* page = CodePage::get(1254);
    // The page is single-byte, so the length is known in advance and the loop fills every unit of
    // the uninitialized string.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = page->single(static_cast<unsigned char>(bytes[i]));
    return text;
}

} // namespace rtf::detail
