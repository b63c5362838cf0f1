// Splitting IPS settings and action lines.
#include "relevance/inspectors/ips/IpsSettings.h"

#include <algorithm>

namespace {

const ConstData doubleQuote("\"");
constexpr std::uint8_t backslash = '\\';

std::string_view View(ConstData data) {
    return std::string_view(reinterpret_cast<const char*>(data.begin()), data.Size());
}

std::string_view Trim(std::string_view text) {
    const ConstData trimmed = TrimAsciiWhitespace(ConstData(text));
    return View(trimmed);
}

bool IsQuote(ConstData quoteChars, std::uint8_t byte) {
    return quoteChars.Contains(byte);
}

} // namespace

ips_setting_pieces::ips_setting_pieces(ConstData sectionText, ConstData name, ConstData value)
    : section(MakeString(sectionText)), settingName(MakeString(name)),
      settingValue(MakeString(value)) {
    if (!section.empty()) fullSetting = "[" + section + "].";
    fullSetting += settingName + "=" + settingValue;
}

void ips_setting_pieces::LoadFromString(const inspector_string& text) {
    LoadFromString(View(text.Bytes()));
}

void ips_setting_pieces::LoadFromString(std::string_view text) {
    *this = ips_setting_pieces();
    fullSetting.assign(text);
    const std::size_t equals = text.find('=');
    const std::string_view head = Trim(text.substr(0, equals));
    if (equals != std::string_view::npos) settingValue.assign(Trim(text.substr(equals + 1)));
    const std::size_t close = head.find("].");
    const std::string_view first = Trim(head.substr(0, close));
    if (!first.empty()) section.assign(first.substr(1));
    const std::size_t underscore = section.find('_');
    sectionKind = section.substr(0, underscore);
    if (underscore != std::string::npos) sectionSuffix = section.substr(underscore + 1);
    if (close != std::string_view::npos) settingName.assign(Trim(head.substr(close + 2)));
}

std::uint32_t ips_string_collection::LoadFromString(std::string_view text, bool unique) {
    if (text == "[]") return 0;
    if (!text.empty() && text.back() == ']') text.remove_suffix(1);
    if (!text.empty() && text.front() == '[') text.remove_prefix(1);
    for (const ConstData part : ConstData(text).Split(ConstData(","), true, false)) {
        std::string_view element = View(part);
        if (!element.empty() && element.back() == '\'') element.remove_suffix(1);
        if (!element.empty() && element.front() == '\'') element.remove_prefix(1);
        element = Trim(element);
        if (element.empty()) continue;
        if (unique && std::find(strings.begin(), strings.end(), element) != strings.end()) continue;
        strings.emplace_back(element);
    }
    return static_cast<std::uint32_t>(strings.size());
}

std::vector<std::uint32_t> OpaqueQuotesPositionsOf(ConstData text, ConstData separator,
                                                   ConstData quoteChars, std::uint8_t escape) {
    std::vector<std::uint32_t> positions;
    const std::uint32_t size = text.Size();
    const std::uint32_t width = separator.Size();
    if (size == 0 || width == 0 || size < width) return positions;
    const std::uint8_t* bytes = text.begin();
    const auto unescapedQuote = [&](std::uint32_t at) {
        return IsQuote(quoteChars, bytes[at]) && (at == 0 || bytes[at - 1] != escape);
    };
    std::uint8_t quote = 0;
    std::uint32_t at = 0;
    while (size - at >= width) {
        if (quote != 0) {
            if (bytes[at] == quote && (at == 0 || bytes[at - 1] != escape)) quote = 0;
            ++at;
            continue;
        }
        if (unescapedQuote(at)) {
            quote = bytes[at++];
            continue;
        }
        std::uint32_t matched = 0;
        while (matched < width) {
            if (matched > 0 && unescapedQuote(at + matched)) break;
            if (bytes[at + matched] != separator.begin()[matched]) break;
            ++matched;
        }
        if (matched == width) {
            positions.push_back(at);
            at += width;
        } else if (matched > 0 && unescapedQuote(at + matched)) {
            at += matched; // the scan resumes at the quote
        } else {
            ++at;
        }
    }
    return positions;
}

std::vector<ConstData>
ips_splitting_settings_utils::SplitConstOpaqueQuotes(ConstData text, ConstData separator, bool trim,
                                                     bool keepEmpty, ConstData quoteChars,
                                                     std::uint8_t escape, bool stripQuotes) {
    if (trim) text = TrimAsciiWhitespace(text);
    if (separator.IsEmpty() || separator.Size() > text.Size()) return {text};
    std::vector<ConstData> pieces;
    const auto keep = [&](ConstData piece) {
        if (trim) piece = TrimAsciiWhitespace(piece);
        if (stripQuotes && piece.Size() >= 2 && IsQuote(quoteChars, piece.begin()[0]) &&
            piece.begin()[0] == piece.begin()[piece.Size() - 1]) {
            piece = ConstData(piece.Start() + 1, piece.Start() + piece.Size() - 1);
            if (trim) piece = TrimAsciiWhitespace(piece);
        }
        if (!piece.IsEmpty() || keepEmpty) pieces.push_back(piece);
    };
    const std::uint8_t* from = text.Start();
    for (const std::uint32_t at : OpaqueQuotesPositionsOf(text, separator, quoteChars, escape)) {
        keep(ConstData(from, text.Start() + at));
        from = text.Start() + at + separator.Size();
    }
    keep(ConstData(from, text.Start() + text.Size()));
    return pieces;
}

bool ips_splitting_settings_utils::SplitEquals(ConstData text, ConstData& name, ConstData& value) {
    const std::vector<ConstData> pieces =
        SplitConstOpaqueQuotes(text, ConstData("="), true, true, doubleQuote, backslash, true);
    if (pieces.size() < 2) {
        name = text;
        value = ConstData();
        return false;
    }
    name = pieces.front();
    value = ConstData(pieces[1].Start(), pieces.back().Start() + pieces.back().Size());
    return true;
}

std::string ips_splitting_settings_utils::SplitKeywordEqualsValues(
    ConstData text, ips_action_attributes& attributes, ConstData separator) {
    if (text.IsEmpty()) return {};
    const std::vector<ConstData> pieces =
        SplitConstOpaqueQuotes(text, separator, true, false, doubleQuote, backslash, true);
    if (pieces.size() < 2) return {};
    for (const ConstData piece : pieces) {
        ConstData name;
        ConstData value;
        if (SplitEquals(piece, name, value)) attributes[MakeString(name)].push_back(value);
    }
    return MakeString(pieces.front());
}
