// The time lexer and its reserved words. The weekday and month words are the lower-cased
// abbreviations of the shared name tables, so the reader accepts exactly the names the time
// writer produces; the zone words exist only here.
#include "foundation/text/timeparse/TimeLexer.h"

#include "foundation/text/timetext/TimeNames.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

using L = TimeLanguage;

// The zone words of mail headers and their offsets in seconds east of UTC.
struct ZoneWord {
    std::string_view word;
    std::int32_t seconds;
};
constexpr ZoneWord kZoneNames[] = {
    {"ut", 0},       {"gmt", 0},      {"est", -18000}, {"edt", -14400}, {"cst", -21600},
    {"cdt", -18000}, {"mst", -25200}, {"mdt", -21600}, {"pst", -28800}, {"pdt", -25200},
};

// The military letters east of UTC, one hour apart from +1 to +12 ("j" is not a zone); "n" to
// "y" are -1 to -12 hours in order, and "z" is UTC.
constexpr std::string_view kEastLetters = "abcdefghiklm";
constexpr char kFirstWestLetter = 'n';
constexpr char kLastWestLetter = 'y';
constexpr char kUtcLetter = 'z';
constexpr std::int32_t kHour = 3600;

constexpr std::size_t kWordCount = 7 + 12 + std::size(kZoneNames) + kEastLetters.size() +
                                   (kLastWestLetter - kFirstWestLetter + 1) + 1;
static_assert(kWordCount == 54);

class ReservedWordList {
public:
    ReservedWordList() {
        for (unsigned day = 0; day < 7; ++day) {
            Add(NameBytes(DayOfWeekToText(static_cast<DayOfWeek>(day))),
                {L::weekday, static_cast<std::int32_t>(day)});
        }
        for (unsigned month = 1; month <= 12; ++month) {
            Add(NameBytes(MonthToText(static_cast<Month>(month))),
                {L::month, static_cast<std::int32_t>(month)});
        }
        for (const ZoneWord& zone : kZoneNames)
            Add(ConstData(zone.word), {L::zoneName, zone.seconds});
        for (std::size_t i = 0; i < kEastLetters.size(); ++i)
            AddLetter(kEastLetters[i], static_cast<std::int32_t>(i + 1) * kHour);
        for (char letter = kFirstWestLetter; letter <= kLastWestLetter; ++letter)
            AddLetter(letter, -(letter - kFirstWestLetter + 1) * kHour);
        AddLetter(kUtcLetter, 0);

        std::sort(associations.begin(), associations.begin() + count,
                  [](const auto& a, const auto& b) { return std::strcmp(a.word, b.word) < 0; });
        associations[count] = {nullptr, {L::sentence, 0}};
    }

    const TokenTableAssociation<TimeParsingAction>* First() const { return associations.data(); }

private:
    // Keeps a lower-cased, NUL-terminated copy of the word (at most three letters).
    void Add(ConstData word, TimeParsingAction action) {
        std::array<char, 4>& copy = words[count];
        Ascii::LowerCase(word, Data(copy.data(), copy.size() - 1));
        associations[count] = {copy.data(), action};
        ++count;
    }
    void AddLetter(char letter, std::int32_t seconds) {
        Add(ConstData(&letter, 1), {L::militaryZone, seconds});
    }

    std::array<std::array<char, 4>, kWordCount> words{};
    std::array<TokenTableAssociation<TimeParsingAction>, kWordCount + 1> associations{};
    std::size_t count = 0;
};

} // namespace

TimeLexer::TimeLexer(TimeLexemeAcceptor& acceptor)
    : LanguageLexer(acceptor, ReservedWords(), Ascii::Numeric()) {}

const TokenTable<TimeParsingAction>& TimeLexer::ReservedWords() {
    static const ReservedWordList list;
    static const TokenTable<TimeParsingAction> table(list.First());
    return table;
}
