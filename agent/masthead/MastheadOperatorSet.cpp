// Reading the operator list of a masthead and keeping its entries.
#include "agent/masthead/MastheadOperatorSet.h"

#include "foundation/core/bytes/Ascii.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return Ascii::EqualIgnoringCase(ConstData(a), ConstData(b));
}

std::string_view ViewOf(UStringRef<UTF8> text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

int OperatorHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value with its escapes decoded; empty when a "%" is not followed by two hex digits.
std::string PercentDecodedOperatorValue(std::string_view value) {
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            decoded += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return {};
        const int high = OperatorHexDigit(value[i + 1]);
        const int low = OperatorHexDigit(value[i + 2]);
        if (high < 0 || low < 0) return {};
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The value of `key` in `line`: the bytes after the key's first occurrence up to the next colon;
// empty when the key or that colon is missing.
std::string OperatorFieldValue(std::string_view line, std::string_view key, bool percentDecode) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + key.size();
    const std::size_t colon = line.find(':', from);
    if (colon == std::string_view::npos) return {};
    const std::string_view value = line.substr(from, colon - from);
    return percentDecode ? PercentDecodedOperatorValue(value) : std::string(value);
}

// Decimal digits with spaces between them skipped; nothing for 0, another byte or an overflow.
std::optional<std::uint32_t> OperatorSequence(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

const MastheadOperator& MastheadOperator::AnyAdminOperator() {
    static const MastheadOperator any{0, "", "Administrator", "", false, true, false};
    return any;
}

bool MastheadOperator::operator==(const MastheadOperator& other) const {
    return sequence == other.sequence && commonName == other.commonName && type == other.type &&
           SameIgnoringCase(databaseName, other.databaseName) &&
           actionsEnabled == other.actionsEnabled;
}

MastheadOperatorSet::MastheadOperatorSet(const MastheadOperatorSet& other) {
    *this = other;
}

MastheadOperatorSet& MastheadOperatorSet::operator=(const MastheadOperatorSet& other) {
    if (this == &other) return *this;
    Clear();
    for (const MastheadOperator& entry : other.operators_)
        AddMastheadOperator(entry.sequence, entry.commonName, entry.type, entry.databaseName,
                            entry.actionsEnabled, entry.dbis);
    return *this;
}

bool MastheadOperatorSet::LoadMastheadOperatorSet(UStringRef<UTF8> text, bool percentDecode) {
    Clear();
    const std::string_view all = ViewOf(text);
    const std::string_view tag = MastheadOperatorListVerTag;
    if (all.size() <= tag.size() + 2) return false;
    if (!SameIgnoringCase(all.substr(0, tag.size()), tag)) return false;
    if (all[tag.size()] != '\r' && all[tag.size()] != '\n') return false;

    std::string_view rest = all.substr(tag.size());
    while (!rest.empty() && IsAsciiSpace(rest.front()))
        rest.remove_prefix(1);

    std::size_t start = 0;
    std::size_t end = rest.find_first_of("\r\n");
    while (start != std::string_view::npos && end != std::string_view::npos) {
        const std::string_view line = rest.substr(start, end - start);
        const auto sequence = OperatorSequence(OperatorFieldValue(line, ":seq=", percentDecode));
        std::string commonName = OperatorFieldValue(line, ":cn=", percentDecode);
        std::string type = OperatorFieldValue(line, ":type=", percentDecode);
        std::string databaseName = OperatorFieldValue(line, ":dbname=", percentDecode);
        const std::string actions = OperatorFieldValue(line, ":actions=", percentDecode);
        const std::string dbis = OperatorFieldValue(line, ":dbis=", percentDecode);
        if (sequence && !commonName.empty() && !type.empty() && !databaseName.empty() &&
            !actions.empty())
            AddMastheadOperator(*sequence, std::move(commonName), std::move(type),
                                std::move(databaseName), actions == "Enable",
                                SameIgnoringCase(dbis, "true"));
        start = rest.find(':', end);
        end = start == std::string_view::npos ? start : rest.find_first_of("\r\n", start);
    }
    return true;
}

void MastheadOperatorSet::AddMastheadOperator(std::uint32_t sequence, std::string commonName,
                                              std::string type, std::string databaseName,
                                              bool actionsEnabled, bool dbis) {
    MastheadOperator added{sequence,
                           std::move(commonName),
                           std::move(type),
                           std::move(databaseName),
                           actionsEnabled,
                           true,
                           dbis};
    if (!dbis) {
        for (MastheadOperator& earlier : operators_) {
            if (earlier.dbis || !SameIgnoringCase(earlier.commonName, added.commonName) ||
                !SameIgnoringCase(earlier.type, added.type))
                continue;
            earlier.unique = false;
            added.unique = false;
        }
    }
    operators_.push_back(std::move(added));
}

const MastheadOperator& MastheadOperatorSet::Operator(std::size_t index) const {
    if (index >= operators_.size()) throw BadOperatorIndex();
    return operators_[index];
}

const MastheadOperator& MastheadOperatorSet::FindOperator(UStringRef<UTF8> databaseName) const {
    const std::string_view name = ViewOf(databaseName);
    for (const MastheadOperator& entry : operators_)
        if (SameIgnoringCase(entry.databaseName, name)) return entry;
    return MastheadOperator::AnyAdminOperator();
}

const MastheadOperator& MastheadOperatorSet::FindOperator(std::uint32_t sequence) const {
    for (const MastheadOperator& entry : operators_)
        if (entry.sequence == sequence) return entry;
    return MastheadOperator::AnyAdminOperator();
}

bool MastheadOperatorSet::ContainsOperator(UStringRef<UTF8> databaseName) const {
    return &FindOperator(databaseName) != &MastheadOperator::AnyAdminOperator();
}

void MastheadOperatorSet::RemoveOperator(UStringRef<UTF8> databaseName) {
    const std::string_view name = ViewOf(databaseName);
    std::erase_if(operators_, [name](const MastheadOperator& entry) {
        return SameIgnoringCase(entry.databaseName, name);
    });
}
