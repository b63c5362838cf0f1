// The conversion kernel against a plain per-code reference built on CodeReader and CodeWriter:
// random texts of every encoding pair, well-formed and malformed, with codes of every length,
// converted into rooms of random size, streamed in runs cut everywhere (around the 4096-byte
// block edges in particular) and converted whole. The reference stages output by the documented
// rule, so the blocks a target receives are compared too, not only their concatenation.
#include "foundation/text/transcoding/RunConverter.h"
#include "foundation/text/transcoding/CodeRules.h"
#include "foundation/text/transcoding/GenericTranscoder.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "foundation/text/transcoding/tests/TranscodingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A stream transcoder written the plain way: one code at a time through CodeReader<From> and
// CodeWriter<To>, into a staging area that goes to the target when it lacks room for the next
// code (one unit for ASCII, CodeWriter<To>::longest for any other code) and at the end of a run.
template <class To, class From>
class ReferenceTranscoder : public UTextReceiver<From> {
public:
    using FromUnit = typename From::Unit;
    using ToUnit = typename To::Unit;
    static constexpr std::size_t capacity = 4096 / sizeof(ToUnit);

    explicit ReferenceTranscoder(UTextReceiver<To>& target) : target_(target) {}

    void Start(const From&) override {
        held_.clear();
        target_.Start(To{});
    }
    void Receive(ConstArrayOf<FromUnit> run) override {
        std::vector<FromUnit> units = held_;
        units.insert(units.end(), run.begin(), run.end());
        held_.clear();
        staged_ = 0;
        const FromUnit* const end = units.data() + units.size();
        for (const FromUnit* p = units.data(); p < end;) {
            const std::size_t needed = *p < 0x80 ? 1 : CodeWriter<To>::longest;
            if (capacity - staged_ < needed) {
                if (staged_ != 0) passedOnAt.push_back(static_cast<std::size_t>(p - units.data()));
                Flush();
            }
            std::uint32_t value;
            const std::uint32_t length = CodeReader<From>::Read(p, end, value);
            if (length == 0) {
                held_.assign(p, end);
                break;
            }
            staged_ += CodeWriter<To>::Write(value, area_ + staged_);
            p += length;
        }
        Flush();
    }
    void ReceiveEnd() override {
        if (!held_.empty()) throw InvalidTextEncoding();
        target_.ReceiveEnd();
    }
    std::uint32_t Pending() const { return static_cast<std::uint32_t>(held_.size()); }

    // Where in the units of a run (held-back ones first) a full staging area was passed on.
    std::vector<std::size_t> passedOnAt;

private:
    void Flush() {
        if (staged_ == 0) return;
        target_.Receive(ConstArrayOf<ToUnit>(area_, area_ + staged_));
        staged_ = 0;
    }

    UTextReceiver<To>& target_;
    std::vector<FromUnit> held_;
    ToUnit area_[capacity];
    std::size_t staged_ = 0;
};

// The conversion of `text` one code at a time: all of it, or when `valid` is false, the codes
// before the first that is malformed, incomplete or not carried by To.
template <class To>
struct ReferenceResult {
    UnitsOf<To> units;
    bool valid = true;
};

template <class To, class From>
ReferenceResult<To> ConvertByReference(const UnitsOf<From>& text) {
    ReferenceResult<To> result;
    const typename From::Unit* p = text.data();
    const typename From::Unit* const end = p + text.size();
    try {
        while (p < end) {
            std::uint32_t value;
            const std::uint32_t length = CodeReader<From>::Read(p, end, value);
            if (length == 0) {
                result.valid = false;
                break;
            }
            typename To::Unit code[CodeWriter<To>::longest];
            result.units.insert(result.units.end(), code,
                                code + CodeWriter<To>::Write(value, code));
            p += length;
        }
    } catch (const InvalidTextEncoding&) {
        result.valid = false;
    }
    return result;
}

// Random texts under a fixed seed. A text is made of pieces: runs of 1 to 40 ASCII units, and
// codes of every length, often on the edges of their ranges; a malformed text has one faulty piece
// somewhere, and a text may lose its last unit.
class RandomText {
public:
    explicit RandomText(std::uint32_t seed) : random_(seed) {}

    std::uint32_t Below(std::size_t n) {
        return static_cast<std::uint32_t>(random_() % static_cast<std::uint32_t>(n));
    }
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }

    // A text of E of at least `minUnits` units.
    template <class E>
    UnitsOf<E> Make(std::size_t minUnits, bool withFault, bool cutLast) {
        UnitsOf<E> text;
        std::size_t faultAt = withFault ? Below(minUnits) : SIZE_MAX;
        while (text.size() < minUnits) {
            if (text.size() >= faultAt) {
                AddFault(E{}, text);
                faultAt = SIZE_MAX;
            } else if (OneIn(3)) {
                for (std::uint32_t n = 1 + Below(40); n > 0; --n)
                    text.push_back(static_cast<typename E::Unit>(Below(0x80)));
            } else {
                AddCode(E{}, text);
            }
        }
        if (cutLast && !text.empty()) text.pop_back();
        return text;
    }

private:
    // A Unicode scalar value above 0x7F, of about even chances for each UTF-8 length.
    std::uint32_t ScalarValue() {
        static constexpr std::uint32_t edges[] = {0x80,    0xFF,     0x100,   0x7FF,  0x800,
                                                  0xD7FF,  0xE000,   0xFF80,  0xFFFF, 0x10000,
                                                  0xFFFFF, 0x100000, 0x10FFFF};
        if (OneIn(8)) return edges[Below(std::size(edges))];
        std::uint32_t value;
        do {
            switch (Below(3)) {
            case 0:
                value = 0x80 + Below(0x780);
                break;
            case 1:
                value = 0x800 + Below(0xF800);
                break;
            default:
                value = 0x10000 + Below(0x100000);
                break;
            }
        } while (CodeRules::IsSurrogate(value));
        return value;
    }

    // `value` by the UTF-8 bit formulas in `length` bytes, overlong when it is shorter.
    static void PutUTF8(UnitsOf<UTF8>& text, std::uint32_t value, std::uint32_t length) {
        static constexpr std::uint8_t leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
        text.push_back(static_cast<std::uint8_t>(leads[length] | (value >> (6 * (length - 1)))));
        for (std::uint32_t i = length - 1; i > 0; --i)
            text.push_back(static_cast<std::uint8_t>(0x80 | ((value >> (6 * (i - 1))) & 0x3F)));
    }
    static std::uint32_t UTF8Length(std::uint32_t value) {
        return value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    }

    // Codes that UTF-8 reads; the encoded surrogates and values beyond U+10FFFF among them are
    // refused by the UTF-16 writer only.
    void AddCode(UTF8, UnitsOf<UTF8>& text) {
        switch (Below(12)) {
        case 0: {
            const std::uint32_t length = 2 + Below(3);
            PutUTF8(text, Below(length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000), length);
            return;
        }
        case 1:
            PutUTF8(text, 0xD800 + Below(0x800), 3);
            return;
        case 2:
            PutUTF8(text, 0x110000 + Below(0xF0000), 4);
            return;
        default: {
            const std::uint32_t value = ScalarValue();
            PutUTF8(text, value, UTF8Length(value));
        }
        }
    }
    void AddFault(UTF8, UnitsOf<UTF8>& text) {
        switch (Below(3)) {
        case 0:
            text.push_back(static_cast<std::uint8_t>(0x80 + Below(0x40)));
            return;
        case 1:
            text.push_back(static_cast<std::uint8_t>(0xF8 + Below(8)));
            return;
        default: { // a code short of a continuation byte, then ASCII or a new lead
            const std::uint32_t value = ScalarValue();
            UnitsOf<UTF8> code;
            PutUTF8(code, value, UTF8Length(value));
            code.resize(1 + Below(code.size() - 1));
            text.insert(text.end(), code.begin(), code.end());
            text.push_back(OneIn(2) ? 'a' : 0xE2);
        }
        }
    }

    void AddCode(UTF16, UnitsOf<UTF16>& text) {
        const std::uint32_t value = ScalarValue();
        if (value < 0x10000) {
            text.push_back(static_cast<std::uint16_t>(value));
            return;
        }
        text.push_back(static_cast<std::uint16_t>(0xD800 | ((value - 0x10000) >> 10)));
        text.push_back(static_cast<std::uint16_t>(0xDC00 | (value & 0x3FF)));
    }
    void AddFault(UTF16, UnitsOf<UTF16>& text) {
        const auto high = static_cast<std::uint16_t>(0xD800 + Below(0x400));
        const auto low = static_cast<std::uint16_t>(0xDC00 + Below(0x400));
        switch (Below(3)) {
        case 0:
            text.push_back(low);
            return;
        case 1:
            text.insert(text.end(), {high, static_cast<std::uint16_t>(Below(0xD800))});
            return;
        default:
            text.insert(text.end(), {high, high});
            return;
        }
    }

    void AddCode(UTF32, UnitsOf<UTF32>& text) { text.push_back(ScalarValue()); }
    void AddFault(UTF32, UnitsOf<UTF32>& text) {
        static constexpr std::uint32_t outside[] = {0xD800,   0xDBFF,   0xDC00,    0xDFFF,
                                                    0x110000, 0x1FFFFF, 0xFFFFFFFF};
        text.push_back(OneIn(2) ? outside[Below(std::size(outside))] : 0xD800 + Below(0x800));
    }

    // Upper-half bytes are faults in US-ASCII and codes in Latin-1, which has no faults.
    void AddCode(USAscii, UnitsOf<USAscii>& text) { text.push_back(Byte(0, 0x80)); }
    void AddFault(USAscii, UnitsOf<USAscii>& text) { text.push_back(Byte(0x80, 0x100)); }
    void AddCode(Latin1, UnitsOf<Latin1>& text) { text.push_back(Byte(0x80, 0x100)); }
    void AddFault(Latin1, UnitsOf<Latin1>& text) { text.push_back(Byte(0, 0x100)); }
    std::uint8_t Byte(std::uint32_t from, std::uint32_t to) {
        return static_cast<std::uint8_t>(from + Below(to - from));
    }

    std::mt19937 random_;
};

// Texts for the differential tests, well-formed ones, malformed ones and ones cut short, of
// `minUnits` to `maxUnits` units (give or take a piece).
template <class E>
std::vector<UnitsOf<E>> Texts(RandomText& random, std::size_t count, std::size_t minUnits,
                              std::size_t maxUnits) {
    std::vector<UnitsOf<E>> texts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t size = minUnits + random.Below(maxUnits - minUnits + 1);
        texts.push_back(random.Make<E>(size, i % 3 == 1, i % 5 == 4));
    }
    return texts;
}

// Every call of ConvertRun is given a fresh room of 0 to 40 units, allocated to size so that a
// write past its end is caught. ConvertRun may stop for room only where the next code cannot have
// it, so the concatenated output must be the reference's exactly, or on a fault a prefix of it.
template <class To, class From>
void ExpectConvertRunToMatchTheReferenceInRoomsOfAnySize(RandomText& random,
                                                         const UnitsOf<From>& text) {
    const ReferenceResult<To> expected = ConvertByReference<To, From>(text);
    UnitsOf<To> written;
    const typename From::Unit* p = text.data();
    const typename From::Unit* const end = p + text.size();
    try {
        for (;;) {
            std::vector<typename To::Unit> room(random.Below(41));
            typename To::Unit* out = room.data();
            const RunEnd stop = ConvertRun<To, From>(p, end, out, room.data() + room.size());
            ASSERT_TRUE(p <= end && out <= room.data() + room.size());
            written.insert(written.end(), room.data(), out);
            if (stop == RunEnd::converted) {
                EXPECT_TRUE(expected.valid);
                ASSERT_EQ(p, end);
                EXPECT_EQ(written, expected.units);
                return;
            }
            if (stop == RunEnd::incompleteCode) {
                EXPECT_FALSE(expected.valid);
                ASSERT_LT(p, end);
                EXPECT_LT(static_cast<std::size_t>(end - p), CodeReader<From>::longest);
                EXPECT_EQ(written, expected.units);
                return;
            }
            ASSERT_LT(p, end) << "stopped for room at the end of the run";
            const std::size_t left = static_cast<std::size_t>(room.data() + room.size() - out);
            if (*p < 0x80) {
                ASSERT_EQ(left, 0u) << "stopped for room before ASCII with room left";
            } else {
                ASSERT_LT(left, CodeWriter<To>::longest) << "stopped for room with enough left";
            }
        }
    } catch (const InvalidTextEncoding&) {
        EXPECT_FALSE(expected.valid);
        ASSERT_LE(written.size(), expected.units.size());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.units.begin()));
    }
}

// The cut sets are long: a failure names their size and where they start.
std::string CutSummary(const std::vector<std::size_t>& cuts) {
    if (cuts.empty()) return "whole";
    return std::to_string(cuts.size()) + " cuts from " + std::to_string(cuts.front());
}

template <class To, class From>
void ExpectTheReferenceDelivery(const UnitsOf<From>& text, const std::vector<std::size_t>& cuts) {
    const auto expected = Stream<ReferenceTranscoder<To, From>, To, From>(text, cuts);
    const auto actual = Stream<GenericTranscoder<To, From>, To, From>(text, cuts);
    SCOPED_TRACE(CutSummary(cuts));
    EXPECT_EQ(actual.invalid, expected.invalid);
    EXPECT_EQ(actual.ended, expected.ended);
    EXPECT_EQ(actual.pending, expected.pending);
    EXPECT_TRUE(actual.blocks == expected.blocks) << "the blocks differ";
}

// The cut sets a text is streamed in: whole; cut once at every position of a short text, or of a
// long one at every position within 16 units of where the reference passes a full area on and at
// every 89th elsewhere; cut between every two units; and cut into random runs of 1 to 8 units.
template <class To, class From>
std::vector<std::vector<std::size_t>> CutSets(RandomText& random, const UnitsOf<From>& text) {
    std::vector<bool> cutOnce(text.size() + 1, text.size() <= 64);
    RecordingReceiver<To> target;
    ReferenceTranscoder<To, From> reference(target);
    try {
        reference.Start(From{});
        reference.Receive(RunOf<From>(text, 0, text.size()));
    } catch (const InvalidTextEncoding&) {
    }
    for (std::size_t edge : reference.passedOnAt)
        for (std::size_t i = edge > 16 ? edge - 16 : 0; i <= std::min(text.size(), edge + 16); ++i)
            cutOnce[i] = true;
    std::vector<std::vector<std::size_t>> sets = {{}};
    std::vector<std::size_t> everywhere;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (cutOnce[i] || i % 89 == 0) sets.push_back({i});
        everywhere.push_back(i);
    }
    sets.push_back(everywhere);
    for (int n = 0; n < 4; ++n) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 1 + random.Below(8); at < text.size(); at += 1 + random.Below(8))
            cuts.push_back(at);
        sets.push_back(cuts);
    }
    return sets;
}

template <class E>
std::string NameOf() {
    if constexpr (std::same_as<E, UTF8>) return "UTF-8";
    if constexpr (std::same_as<E, UTF16>) return "UTF-16";
    if constexpr (std::same_as<E, UTF32>) return "UTF-32";
    if constexpr (std::same_as<E, USAscii>) return "US-ASCII";
    if constexpr (std::same_as<E, Latin1>) return "Latin-1";
}

// Calls check.operator()<To, From>(text) for `count` random texts of `minUnits` to `maxUnits`
// units of From, for the pair To, From.
template <class To, class From, class Check>
void ForTexts(RandomText& random, std::size_t count, std::size_t minUnits, std::size_t maxUnits,
              Check& check) {
    for (const UnitsOf<From>& text : Texts<From>(random, count, minUnits, maxUnits)) {
        SCOPED_TRACE(NameOf<To>() + " <- " + NameOf<From>() + ", " + std::to_string(text.size()) +
                     " units");
        check.template operator()<To, From>(text);
    }
}

// The same for every pair a stream transcoder converts.
template <class Check>
void ForEveryPair(RandomText& random, std::size_t count, std::size_t minUnits, std::size_t maxUnits,
                  Check&& check) {
    ForTexts<UTF16, UTF8>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF8, UTF16>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF32, UTF8>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF8, UTF32>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF32, UTF16>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF16, UTF32>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF8, USAscii>(random, count, minUnits, maxUnits, check);
    ForTexts<UTF8, Latin1>(random, count, minUnits, maxUnits, check);
}

} // namespace

TEST(RunConverter, MatchesTheReferenceInRoomsOfAnySize) {
    RandomText random(20240611);
    ForEveryPair(random, 300, 1, 400, [&]<class To, class From>(const UnitsOf<From>& text) {
        ExpectConvertRunToMatchTheReferenceInRoomsOfAnySize<To, From>(random, text);
    });
}

TEST(RunConverter, StreamTranscodersDeliverTheReferenceBlocksInEveryCut) {
    RandomText random(7);
    const auto check = [&]<class To, class From>(const UnitsOf<From>& text) {
        for (const auto& cuts : CutSets<To, From>(random, text))
            ExpectTheReferenceDelivery<To, From>(text, cuts);
    };
    // Short texts, and texts whose output takes two to four blocks.
    ForEveryPair(random, 60, 1, 48, check);
    ForEveryPair(random, 3, 4500, 7000, check);
}

TEST(RunConverter, WholeTextConversionsMatchTheReference) {
    RandomText random(99);
    ForEveryPair(random, 200, 1, 3000, [&]<class To, class From>(const UnitsOf<From>& text) {
        if constexpr (WholeTextTranscoding<To, From>) {
            const ReferenceResult<To> expected = ConvertByReference<To, From>(text);
            try {
                const AutoUString<To> result = Transcode<To, From>(ViewOf<From>(text));
                EXPECT_TRUE(expected.valid);
                EXPECT_EQ(UnitsIn(result.Ref()), expected.units);
            } catch (const InvalidTextEncoding&) {
                EXPECT_FALSE(expected.valid);
            }
        }
    });
}
