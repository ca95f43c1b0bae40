/*
 * Maps the name of an RTF control word to its Kw value through one hash map filled from three
 * constant lists. Words in kEntries get a value of their own or share one with near synonyms,
 * while every kept destination becomes Kw::KeptDestination and every skipped one
 * Kw::SkipDestination. The map is built on the first call of keyword() and is only read after
 * that.
 */
#include "rtf/keywords.h"

#include <unordered_map>

namespace rtf::detail {

namespace {

// One spelling and its meaning. The relation is many to one: several names may carry the same Kw,
// but a name has one meaning in the finished map.
struct Entry {
    // Written without the backslash and without a numeric parameter, so a caller has to split
    // those off before the lookup. The view points at a string literal, which lives as long as the
    // program, so the map can use it as a key without copying the text.
    std::string_view name;
    // Where names share a value, the difference between them ends here: "ulw", "uldb", "ulth" and
    // "ulhair" all give Kw::Ul, so code that sees only the Kw cannot tell a double underline from
    // a single one.
    Kw kw;
};

// Destinations the page does not model. In the page's text each such group is
// kept as it came (see reader_kept.cpp); elsewhere it is skipped.
constexpr std::string_view kKept[] = {
    "info",        "stylesheet", "header",    "headerl",   "headerr",    "headerf",   "footer",
    "footerl",     "footerr",    "footerf",   "footnote",  "annotation", "filetbl",   "revtbl",
    "xe",          "tc",         "txe",       "rxe",       "author",     "title",     "subject",
    "operator",    "keywords",   "comment",   "doccomm",   "creatim",    "revtim",    "printim",
    "buptim",      "ftnsep",     "ftnsepc",   "ftncn",     "aftnsep",    "aftnsepc",  "aftncn",
    "pnseclvl",    "objalias",   "objsect",   "objname",   "objtime",    "bkmkstart", "bkmkend",
    "datafield",   "template",   "do",        "sp",        "sn",         "sv",        "private",
    "listpicture", "rsidtbl",    "generator", "userprops", "docvar",
};

// Groups that stand in for something the reader reads in another form: the
// fallback text of nested tables and a shape's own description (its result
// is read). Skipped wherever they are.
constexpr std::string_view kSkipped[] = {
    "nonesttables",
    "shpinst",
};

// The order is for the reader of the list and does not affect lookup. Names match whole, not by
// prefix, so "pn", "pnlvl" and "pnlvlblt" can stand side by side as separate words. Another
// spelling of a word already handled needs just a line with the same Kw, as "softline" does for
// Kw::Line.
constexpr Entry kEntries[] = {
    {"rtf", Kw::Rtf},
    {"ansi", Kw::Ansi},
    {"mac", Kw::Mac},
    {"pc", Kw::Pc},
    {"pca", Kw::Pca},
    {"ansicpg", Kw::AnsiCpg},
    {"deff", Kw::Deff},
    {"uc", Kw::Uc},
    {"u", Kw::U},
    {"bin", Kw::Bin},
    {"fonttbl", Kw::FontTable},
    {"colortbl", Kw::ColorTable},
    {"pict", Kw::Pict},
    {"object", Kw::Object},
    {"objdata", Kw::ObjData},
    {"objclass", Kw::ObjClass},
    {"result", Kw::Result},
    {"field", Kw::Field},
    {"fldinst", Kw::FldInst},
    {"fldrslt", Kw::FldRslt},
    {"pn", Kw::Pn},
    {"pntext", Kw::PnText},
    {"pntxta", Kw::PnTxtA},
    {"pntxtb", Kw::PnTxtB},
    {"listtable", Kw::ListTable},
    {"listoverridetable", Kw::ListOverrideTable},
    {"listtext", Kw::ListText},
    {"shppict", Kw::ShpPict},
    {"nonshppict", Kw::NonShpPict},
    {"shprslt", Kw::ShpRslt},
    {"upr", Kw::Upr},
    {"ud", Kw::Ud},
    {"fname", Kw::FName},
    {"nesttableprops", Kw::NestTableProps},
    {"chftn", Kw::Chftn},
    {"chatn", Kw::Chatn},
    {"f", Kw::F},
    {"fcharset", Kw::FCharset},
    {"cpg", Kw::Cpg},
    {"red", Kw::Red},
    {"green", Kw::Green},
    {"blue", Kw::Blue},
    {"plain", Kw::Plain},
    {"b", Kw::B},
    {"i", Kw::I},
    {"ul", Kw::Ul},
    {"ulw", Kw::Ul},
    {"uldb", Kw::Ul},
    {"ulth", Kw::Ul},
    {"ulhair", Kw::Ul},
    {"ulldash", Kw::UlDash},
    {"ulnone", Kw::UlNone},
    {"uld", Kw::UlDotted},
    {"ulthd", Kw::UlDotted},
    {"uldash", Kw::UlDash},
    {"ulthdash", Kw::UlDash},
    {"uldashd", Kw::UlDashDot},
    {"ulthdashd", Kw::UlDashDot},
    {"uldashdd", Kw::UlDashDotDot},
    {"ulthdashdd", Kw::UlDashDotDot},
    {"ulwave", Kw::UlWave},
    {"ulhwave", Kw::UlWave},
    {"ululdbwave", Kw::UlWave},
    {"strike", Kw::Strike},
    {"striked", Kw::StrikeD},
    {"sub", Kw::Sub},
    {"super", Kw::Super},
    {"nosupersub", Kw::NoSuperSub},
    {"up", Kw::Up},
    {"dn", Kw::Dn},
    {"fs", Kw::Fs},
    {"cf", Kw::Cf},
    {"cb", Kw::Cb},
    {"highlight", Kw::Highlight},
    {"chcbpat", Kw::ChCbPat},
    {"v", Kw::V},
    {"pard", Kw::Pard},
    {"ql", Kw::Ql},
    {"qr", Kw::Qr},
    {"qc", Kw::Qc},
    {"qj", Kw::Qj},
    {"qd", Kw::Qd},
    {"li", Kw::Li},
    {"ri", Kw::Ri},
    {"fi", Kw::Fi},
    {"lin", Kw::Lin},
    {"rin", Kw::Rin},
    {"sb", Kw::Sb},
    {"sa", Kw::Sa},
    {"sl", Kw::Sl},
    {"slmult", Kw::SlMult},
    {"tx", Kw::Tx},
    {"tqr", Kw::Tqr},
    {"tqc", Kw::Tqc},
    {"tqdec", Kw::TqDec},
    {"intbl", Kw::InTbl},
    {"itap", Kw::Itap},
    {"pagebb", Kw::PageBb},
    {"rtlpar", Kw::RtlPar},
    {"ltrpar", Kw::LtrPar},
    {"ls", Kw::Ls},
    {"ilvl", Kw::Ilvl},
    {"pnlvlblt", Kw::PnLvlBlt},
    {"pnlvlbody", Kw::PnLvlBody},
    {"pnlvlcont", Kw::PnLvlCont},
    {"pnlvl", Kw::PnLvl},
    {"pndec", Kw::PnDec},
    {"pnucltr", Kw::PnUcLtr},
    {"pnlcltr", Kw::PnLcLtr},
    {"pnucrm", Kw::PnUcRm},
    {"pnlcrm", Kw::PnLcRm},
    {"pnstart", Kw::PnStart},
    {"list", Kw::List},
    {"listid", Kw::ListId},
    {"listlevel", Kw::ListLevel},
    {"levelnfc", Kw::LevelNfc},
    {"levelnfcn", Kw::LevelNfcN},
    {"levelstartat", Kw::LevelStartAt},
    {"leveltext", Kw::LevelText},
    {"par", Kw::Par},
    {"line", Kw::Line},
    {"softline", Kw::Line},
    {"tab", Kw::Tab},
    {"page", Kw::Page},
    {"sect", Kw::Sect},
    {"column", Kw::Column},
    {"cell", Kw::Cell},
    {"row", Kw::Row},
    {"nestcell", Kw::NestCell},
    {"nestrow", Kw::NestRow},
    {"trowd", Kw::Trowd},
    {"cellx", Kw::Cellx},
    {"clmgf", Kw::ClMgf},
    {"clmrg", Kw::ClMrg},
    {"clvmgf", Kw::ClVmgf},
    {"clvmrg", Kw::ClVmrg},
    {"trgaph", Kw::TrGaph},
    {"trleft", Kw::TrLeft},
    {"trqc", Kw::TrQc},
    {"trqr", Kw::TrQr},
    {"emdash", Kw::EmDash},
    {"endash", Kw::EnDash},
    {"emspace", Kw::EmSpace},
    {"enspace", Kw::EnSpace},
    {"qmspace", Kw::QmSpace},
    {"bullet", Kw::Bullet},
    {"lquote", Kw::LQuote},
    {"rquote", Kw::RQuote},
    {"ldblquote", Kw::LDblQuote},
    {"rdblquote", Kw::RDblQuote},
    {"zwj", Kw::Zwj},
    {"zwnj", Kw::Zwnj},
    {"ltrmark", Kw::LtrMark},
    {"rtlmark", Kw::RtlMark},
    {"pngblip", Kw::PngBlip},
    {"jpegblip", Kw::JpegBlip},
    {"emfblip", Kw::EmfBlip},
    {"wmetafile", Kw::WMetafile},
    {"dibitmap", Kw::DiBitmap},
    {"wbitmap", Kw::WBitmap},
    {"macpict", Kw::MacPict},
    {"pmmetafile", Kw::PmMetafile},
    {"picw", Kw::PicW},
    {"pich", Kw::PicH},
    {"picwgoal", Kw::PicWGoal},
    {"pichgoal", Kw::PicHGoal},
    {"picscalex", Kw::PicScaleX},
    {"picscaley", Kw::PicScaleY},
    {"wbmbitspixel", Kw::WbmBitsPixel},
    {"wbmplanes", Kw::WbmPlanes},
    {"wbmwidthbytes", Kw::WbmWidthBytes},
    {"objemb", Kw::ObjEmb},
    {"objlink", Kw::ObjLink},
    {"objautlink", Kw::ObjAutLink},
    {"objsub", Kw::ObjSub},
    {"objpub", Kw::ObjPub},
    {"objicemb", Kw::ObjIcEmb},
    {"objhtml", Kw::ObjHtml},
    {"objocx", Kw::ObjOcx},
    {"objw", Kw::ObjW},
    {"objh", Kw::ObjH},
};

// Joins the three lists so that one lookup answers for all of them. The constructor does all the
// writing.
struct Table {
    std::unordered_map<std::string_view, Kw> map;
    Table() {
        // Sized for all three lists at once, so the map does not rehash while it fills.
        map.reserve(std::size(kEntries) + std::size(kKept) + std::size(kSkipped));
        // These go in first, and emplace() does not replace an existing key. A name that also
        // stood in a later list would therefore keep its meaning from kEntries.
        for (const Entry& e : kEntries)
            map.emplace(e.name, e.kw);
        // The value says that the group is a kept destination but not which one: "header" and
        // "footnote" give the same answer. Code that needs to tell them apart must look at the
        // name itself.
        for (std::string_view name : kKept)
            map.emplace(name, Kw::KeptDestination);
        // Kept apart from KeptDestination because these groups are dropped even in the page's
        // text, where the others are preserved.
        for (std::string_view name : kSkipped)
            map.emplace(name, Kw::SkipDestination);
    }
};

} // namespace

// The match is exact and case-sensitive, so "par" is found and "PAR" is not. The view needs to
// stay valid only during the call.
Kw keyword(std::string_view name) {
    // A function-local static is initialized once even when several threads arrive together. It is
    // const afterwards, so lookups need no lock.
    static const Table table;
    const auto it = table.map.find(name);
    // A name in none of the lists, the empty name included, gives Kw::Unknown rather than an
    // error.
    return it == table.map.end() ? Kw::Unknown : it->second;
}

} // namespace rtf::detail
