// Fuzz target: arbitrary bytes as a masthead's operator list, loaded with and without
// percent-decoding. Loading never throws; every entry it keeps has its required fields; a copy
// equals the set; and the list read whole ends like the list read up to a line end the first byte
// chooses followed by the rest: the entries of the part are the first entries of the whole.
#include "agent/masthead/MastheadOperatorSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

UStringRef<UTF8> Text(std::string_view text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

void CheckEntries(const MastheadOperatorSet& set) {
    for (std::size_t i = 0; i < set.Size(); ++i) {
        const MastheadOperator& entry = set.Operator(i);
        Require(entry.sequence > 0 && !entry.commonName.empty() && !entry.type.empty() &&
                !entry.databaseName.empty());
        Require(&set.FindOperator(entry.sequence) != &MastheadOperator::AnyAdminOperator());
        Require(set.ContainsOperator(Text(entry.databaseName)));
    }
    bool threw = false;
    try {
        set.Operator(set.Size());
    } catch (const BadOperatorIndex&) {
        threw = true;
    }
    Require(threw);
    MastheadOperatorSet copy;
    copy = set;
    Require(copy == set);
}

void LoadWholeAndInPart(std::string_view text, std::size_t cutChoice, bool percentDecode) {
    MastheadOperatorSet whole;
    const bool loaded = whole.LoadMastheadOperatorSet(Text(text), percentDecode);
    Require(loaded || whole.Size() == 0);
    CheckEntries(whole);

    // Cut after the n-th line end (n chosen by the first byte), and load that part alone.
    std::size_t cut = 0;
    for (std::size_t seen = 0; cut < text.size(); ++cut) {
        if (text[cut] != '\r' && text[cut] != '\n') continue;
        if (seen++ == cutChoice) break;
    }
    if (cut >= text.size()) return;
    MastheadOperatorSet part;
    part.LoadMastheadOperatorSet(Text(text.substr(0, cut + 1)), percentDecode);
    Require(part.Size() <= whole.Size());
    for (std::size_t i = 0; i < part.Size(); ++i)
        Require(part.Operator(i) == whole.Operator(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cutChoice = size ? data[0] % 8 : 0;
    LoadWholeAndInPart(text, cutChoice, true);
    LoadWholeAndInPart(text, cutChoice, false);
    return 0;
}
