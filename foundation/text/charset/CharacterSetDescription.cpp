// The description table: standard character-set names as the system shows them, each with a
// short human description. Built on the first lookup and kept until exit.
#include "foundation/text/charset/CharacterSetDescription.h"

const std::string& GetIANACharacterSetDescription(const std::string& name) {
    struct CharSetDescription {
        std::string name;
        std::string description;
    };
    // The last row ends the walk and supplies the empty answer.
    static const CharSetDescription table[] = {
        {"ANSI_X3.4-1968", "US-ASCII"},
        {"Big5", "Traditional Chinese, windows-950"},
        {"Big5-HKSCS", "Hong Kong Supplementary Character Set"},
        {"EUC-KR", "Korean, windows-51949"},
        {"Extended_UNIX_Code_Packed_Format_for_Japanese", "Japanese, EUC-JP"},
        {"GB_2312-80", "Chinese"},
        {"gb18030", "Simplified Chinese, windows-54936"},
        {"GB2312", "Simplified Chinese, EUC-CN"},
        {"GBK", "Simplified Chinese, windows-936"},
        {"ISO_8859-1:1987", "Latin 1"},
        {"ISO_8859-2:1987", "Latin 2"},
        {"ISO_8859-3:1988", "Latin 3"},
        {"ISO_8859-4:1988", "Latin 4"},
        {"ISO_8859-5:1988", "Cyrillic, windows-28595"},
        {"ISO_8859-6:1987", "Arabic, windows-28596"},
        {"ISO_8859-7:1987", "Greek, windows-28597"},
        {"ISO_8859-8:1988", "Hebrew, windows-28598"},
        {"ISO_8859-9:1989", "Latin 5, windows-28599"},
        {"ISO-8859-10", "Latin 6"},
        {"ISO-8859-13", "Latin 7, windows-28603"},
        {"ISO-8859-14", "Latin 8"},
        {"ISO-8859-15", "Latin 9, windows-28605"},
        {"KOI8-R", "Russian, windows-20866"},
        {"KOI8-U", "Ukrainian, windows-21866"},
        {"Shift_JIS", "Kanji, windows-932"},
        {"TIS-620", "Thai, windows-874"},
        {"windows-1250", "Latin 2 / Central European"},
        {"windows-1251", "Cyrillic"},
        {"windows-1252", "Latin 1 / Western European"},
        {"windows-1253", "Greek"},
        {"windows-1254", "Turkish"},
        {"windows-1255", "Hebrew"},
        {"windows-1256", "Arabic"},
        {"windows-1257", "Baltic"},
        {"windows-1258", "Vietnamese"},
        {"windows-874-2000", "Thai, TIS-620"},
        {"", ""},
    };
    const CharSetDescription* row = table;
    while (!row->name.empty() && row->name != name)
        ++row;
    return row->description;
}
