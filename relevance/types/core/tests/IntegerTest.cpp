// The integer type: its own decimal parser and printer, the arithmetic that never wraps (floored
// division, remainder with the divisor's sign), bits, and its vocabulary as the engine reaches
// it through the registry.
#include "relevance/types/core/Integer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTuple.h"
#include "relevance/engine/templates/WithMultiplicity.h"
#include "relevance/types/core/IntegerRange.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <limits>

using namespace corevocabulary;

namespace {

// The two ends of the 64-bit range. The negative side reaches one further than the positive side,
// so the least integer has no positive counterpart; many cases below rest on that.
constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// Turns the parser's NoSuchObject into an empty optional, so that accepted and refused texts fit
// in one table. Any other exception passes through and fails the test.
std::optional<std::int64_t> Parse(const std::string& text) {
    try {
        // The length is passed along with the pointer, so a zero byte inside the text reaches the
        // parser instead of ending the text.
        return integer_of(reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<unsigned>(text.size()))
            .Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

} // namespace

// The whole text must be an optional single sign followed by at least one ASCII digit, and the
// value must fit in 64 bits.
TEST(IntegerText, ParsesSignedDecimalDigitsOnly) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // The large numbers stand on each side of a limit. 9223372036854775808 is one too many as a
    // positive value but valid with a minus sign. 18446744073709551615 and 18446744073709551616
    // would become -1 and 0 if they were cut to 64 bits. Leading zeros do not count against the
    // range, so "0009223372036854775807" is still accepted.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"+5", 5},
        {"-0", 0},
        {"+0", 0},
        {"00012", 12},
        {"-00012", -12},
        {"9223372036854775807", greatest},
        {"-9223372036854775808", least},
        {"0009223372036854775807", greatest},
        {"9223372036854775808", {}},
        {"-9223372036854775809", {}},
        {"18446744073709551615", {}},
        {"18446744073709551616", {}},
        {"99999999999999999999999", {}},
        {"", {}},
        {"-", {}},
        {"+", {}},
        {" 5", {}},
        {"5 ", {}},
        {"0x10", {}},
        {"1e3", {}},
        {"1.5", {}},
        {"1,000", {}},
        {"--5", {}},
        {"+-5", {}},
        {"5-", {}},
        {std::string("5\0", 2), {}},
        {"\xD9\xA5", {}}, // an Arabic-Indic digit five is not an ASCII digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.value) << '"' << c.text << '"';
}

// The least integer is the hard case for a printer, because negating it to get its digits would
// overflow.
TEST(IntegerText, PrintsPlainDecimalDigits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {-1, "-1"},
        {42, "42"},
        {greatest, "9223372036854775807"},
        {least, "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) {
        const inspector_string printed = asString(integer(value));
        EXPECT_EQ(BytesOf(printed), text);
        // The printed text is ASCII, so its character count equals strlen's byte count: 2 for "-1"
        // and 20 for the least integer.
        EXPECT_EQ(length_of(printed).Value(), static_cast<std::int64_t>(std::strlen(text)));
        // the printed text reads back as the same value
        EXPECT_EQ(integer_of(printed).Value(), value);
    }
}

namespace {

using Operation = std::function<integer(integer, integer)>;

// One operation on two operands. An empty result means that the operation must fail with
// NoSuchObject; the name is used only in the failure message.
struct ArithmeticCase {
    const char* name;
    Operation operation;
    std::int64_t a;
    std::int64_t b;
    std::optional<std::int64_t> result;
};

// Applies the operation and reports NoSuchObject as an empty optional, as Parse does for texts.
std::optional<std::int64_t> Try(const Operation& operation, std::int64_t a, std::int64_t b) {
    try {
        return operation(integer(a), integer(b)).Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

// The operators are wrapped in function objects so that one table can hold all five.
const Operation add = [](integer a, integer b) { return a + b; };
const Operation subtract = [](integer a, integer b) { return a - b; };
const Operation multiply = [](integer a, integer b) { return a * b; };
const Operation divide = [](integer a, integer b) { return a / b; };
const Operation modulo = [](integer a, integer b) { return a % b; };

} // namespace

TEST(IntegerArithmetic, FailsInsteadOfWrappingAndFloorsDivision) {
    // Products are tried on both sides of the limit: 3037000500 squared is 9223372037000250000 and
    // too large, while 3037000499 squared is 9223372030926249001 and fits. Quotients round down:
    // -7 / 2 is -3.5 and gives -4, where C++ itself would give -3, so the remainder is -7 - (-4 *
    // 2) = 1. The least integer divided by -1 has no value, yet its remainder by -1 is 0.
    const ArithmeticCase cases[] = {
        {"+", add, 2, 3, 5},
        {"+", add, greatest, 1, {}},
        {"+", add, least, -1, {}},
        {"+", add, least, greatest, -1},
        {"+", add, greatest, least, -1},
        {"-", subtract, least, 1, {}},
        {"-", subtract, 0, least, {}},
        {"-", subtract, -1, least, greatest},
        {"-", subtract, greatest, -1, {}},
        {"*", multiply, greatest, 2, {}},
        {"*", multiply, greatest, -1, -greatest},
        {"*", multiply, least, -1, {}},
        {"*", multiply, -1, least, {}},
        {"*", multiply, least, 1, least},
        {"*", multiply, least, 0, 0},
        {"*", multiply, 0, least, 0},
        {"*", multiply, 3037000500, 3037000500, {}},
        {"*", multiply, -3037000499, 3037000499, -9223372030926249001},
        {"/", divide, 7, 2, 3},
        {"/", divide, -7, 2, -4},
        {"/", divide, 7, -2, -4},
        {"/", divide, -7, -2, 3},
        {"/", divide, 6, -3, -2},
        {"/", divide, -6, 3, -2},
        {"/", divide, 0, -5, 0},
        {"/", divide, 1, -5, -1},
        {"/", divide, least, 1, least},
        {"/", divide, least, 2, least / 2},
        {"/", divide, least, -2, -(least / 2)},
        {"/", divide, greatest, -2, -(greatest / 2) - 1},
        {"/", divide, 5, 0, {}},
        {"/", divide, least, -1, {}},
        {"%", modulo, 7, 2, 1},
        {"%", modulo, -7, 2, 1},
        {"%", modulo, 7, -2, -1},
        {"%", modulo, -7, -2, -1},
        {"%", modulo, 6, -3, 0},
        {"%", modulo, least, -1, 0},
        {"%", modulo, greatest, -1, 0},
        {"%", modulo, least, greatest, greatest - 1},
        {"%", modulo, greatest, least, -1},
        {"%", modulo, 5, 0, {}},
    };
    for (const ArithmeticCase& c : cases)
        EXPECT_EQ(Try(c.operation, c.a, c.b), c.result) << c.a << ' ' << c.name << ' ' << c.b;
}

// Checks quotient and remainder against each other over 13 values paired with themselves, so a
// change to the rounding of one without the other fails here.
TEST(IntegerArithmetic, DivisionAndRemainderRecomposeTheDividend) {
    const std::int64_t values[] = {least, least + 1, -9, -7, -2,           -1,      0,
                                   1,     2,         3,  7,  greatest - 1, greatest};
    for (const std::int64_t a : values) {
        for (const std::int64_t b : values) {
            // These pairs have no quotient: the division throws NoSuchObject, which would end the
            // test.
            if (b == 0 || (a == least && b == -1)) continue;
            const integer quotient = integer(a) / integer(b);
            const integer remainder = integer(a) % integer(b);
            // the remainder is zero or has the divisor's sign, and is smaller than the divisor
            EXPECT_TRUE(remainder.Value() == 0 || (remainder.Value() < 0) == (b < 0))
                << a << ' ' << b;
            // q * b + r == a, computed without overflow through the unsigned type
            const std::uint64_t recomposed =
                static_cast<std::uint64_t>(quotient.Value()) * static_cast<std::uint64_t>(b) +
                static_cast<std::uint64_t>(remainder.Value());
            // Unsigned arithmetic works modulo 2^64, so the bits agree even where a signed step
            // would overflow. For -7 and 2 the sum is -4 * 2 + 1, which is -7 again.
            EXPECT_EQ(recomposed, static_cast<std::uint64_t>(a)) << a << ' ' << b;
        }
    }
}

// Only the least integer has no negation within the range; its neighbour, least + 1, becomes
// exactly the greatest.
TEST(IntegerArithmetic, NegationAndAbsoluteValueRefuseTheLeastInteger) {
    EXPECT_EQ((-integer(5)).Value(), -5);
    EXPECT_EQ((-integer(greatest)).Value(), least + 1);
    EXPECT_THROW(-integer(least), NoSuchObject);
    EXPECT_EQ(absolute_value_of(integer(-5)).Value(), 5);
    EXPECT_EQ(absolute_value_of(integer(least + 1)).Value(), greatest);
    EXPECT_THROW(absolute_value_of(integer(least)), NoSuchObject);
    EXPECT_EQ(integer_of(std::uint64_t{greatest}).Value(), greatest);
    // The addition is done in the unsigned type, so the argument really is 9223372036854775808 and
    // not a wrapped negative number.
    EXPECT_THROW(integer_of(std::uint64_t{greatest} + 1), NoSuchObject);
}

// The bits are those of two's complement, continued upwards without end by the sign: 1 for
// negative numbers, 0 for the others.
TEST(IntegerBits, BitsPastTheTopRepeatTheSign) {
    struct Case {
        std::uint64_t n;
        std::int64_t x;
        bool bit;
    };
    // The least integer has only bit 63 set, and the greatest has every bit but that one. Indexes
    // of 64 and more need their own handling, because C++ does not define a shift of a 64-bit
    // value by 64 or more. -2 has bit 0 clear, yet its bit at UINT64_MAX is set.
    const Case cases[] = {
        {0, 1, true},       {1, 1, false},         {1, 2, true},           {63, least, true},
        {62, least, false}, {63, greatest, false}, {64, -1, true},         {1000, -1, true},
        {64, 1, false},     {1000, 5, false},      {UINT64_MAX, -2, true}, {2, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(bit_of(c.n, integer(c.x))), c.bit)
            << "bit " << c.n << " of " << c.x;
}

// Repeats a few results of the direct tests through the registry, to show that each operator
// identifier is bound to the right function and that a failure arrives as no value.
TEST(IntegerType, OperatorsThroughTheRegistry) {
    struct Case {
        BinaryOperatorID id;
        std::int64_t a;
        std::int64_t b;
        std::optional<std::int64_t> result;
    };
    const Case cases[] = {
        {BinaryOperatorID::plus, 40, 2, 42},   {BinaryOperatorID::plus, greatest, 1, {}},
        {BinaryOperatorID::minus, 40, 2, 38},  {BinaryOperatorID::minus, least, 1, {}},
        {BinaryOperatorID::times, 6, 7, 42},   {BinaryOperatorID::times, greatest, 2, {}},
        {BinaryOperatorID::divide, -7, 2, -4}, {BinaryOperatorID::divide, least, -1, {}},
        {BinaryOperatorID::divide, 1, 0, {}},  {BinaryOperatorID::mod, -7, 2, 1},
        {BinaryOperatorID::mod, 7, -2, -1},    {BinaryOperatorID::mod, least, -1, 0},
        {BinaryOperatorID::mod, 1, 0, {}},
    };
    for (const Case& c : cases) {
        const BinaryAccessor& op = OperatorOf(c.id, "integer", "integer");
        EXPECT_EQ(op.resultType, Registry().IntegerType());
        // Compares the function's address: the result's fingerprint must come from the operands
        // alone.
        EXPECT_EQ(op.fingerprint, &DependsOnlyOnParameters);
        // The accessors take operands by address, so the integers have to be named objects that
        // live through the call.
        const integer a(c.a), b(c.b);
        EXPECT_EQ(ValueOf(Apply<integer>(op, &a, &b)), c.result)
            << c.a << ' ' << BinaryOperatorID(c.id).Symbol() << ' ' << c.b;
    }

    const UnaryAccessor& minus = TypeNamed("integer").UnaryOperator(UnaryOperatorID::minus);
    const integer three(3), lowest(least);
    EXPECT_EQ(ValueOf(Apply<integer>(minus, &three)), -3);
    // Negating the least integer gives no value through the registry as well.
    EXPECT_EQ(ValueOf(Apply<integer>(minus, &lowest)), std::nullopt);
}

// The last three columns are the expected results of equality, less and less-or-equal, in that
// order.
TEST(IntegerType, RelationsThroughTheRegistry) {
    struct Case {
        std::int64_t a;
        std::int64_t b;
        bool equal, less, lessOrEqual;
    };
    // The row with the least and the greatest integer would fail if the order were found by
    // subtraction, since their difference does not fit in 64 bits.
    const Case cases[] = {
        {1, 1, true, false, true},   {1, 2, false, true, true},
        {2, 1, false, false, false}, {least, greatest, false, true, true},
        {-1, 0, false, true, true},
    };
    const BinaryAccessor& equal = OperatorOf(BinaryOperatorID::equal, "integer", "integer");
    const BinaryAccessor& less = OperatorOf(BinaryOperatorID::lessThan, "integer", "integer");
    const BinaryAccessor& lessOrEqual =
        OperatorOf(BinaryOperatorID::lessThanOrEqual, "integer", "integer");
    for (const Case& c : cases) {
        const integer a(c.a), b(c.b);
        EXPECT_EQ(ValueOf(Apply<boolean>(equal, &a, &b)), c.equal) << c.a << " = " << c.b;
        EXPECT_EQ(ValueOf(Apply<boolean>(less, &a, &b)), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(ValueOf(Apply<boolean>(lessOrEqual, &a, &b)), c.lessOrEqual)
            << c.a << " <= " << c.b;
    }
}

// Text becomes an integer in two ways, as the operand of a cast and as the index of a world
// property. Both must accept and refuse the same texts.
TEST(IntegerType, TextCastsAndTheNamedPropertyUseTheStrictParser) {
    const UnaryAccessor& fromText = CastOf("string", "integer");
    const PropertyAccessor& named = PropertyOf("", "integer", "string");
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"00012", 12},
        {"-9223372036854775808", least},
        {"9223372036854775808", {}},
        {" 5", {}},
        {"0x10", {}},
        {"", {}},
    };
    for (const auto& [text, value] : cases) {
        const inspector_string string = Literal(text);
        EXPECT_EQ(ValueOf(Apply<integer>(fromText, &string)), value) << text;
        // The string goes in the index position, and the object is null for the world.
        EXPECT_EQ(ValueOf(Get<integer>(named, &string, nullptr)), value) << text;
    }

    const integer negative(-12);
    EXPECT_EQ(BytesOf(Apply<inspector_string>(CastOf("integer", "string"), &negative)), "-12");
    EXPECT_EQ(ValueOf(Apply<integer>(CastOf("integer", "integer"), &negative)), -12);
}

// The functions behind these properties take an unsigned number, while the language's index is a
// signed integer. A negative index must give no value and not be converted.
TEST(IntegerType, NumberedPropertiesGiveNoValueForANegativeIndex) {
    const PropertyAccessor& numbered = PropertyOf("", "integer", "integer");
    const PropertyAccessor& bit = PropertyOf("integer", "bit", "integer");
    const integer five(5), minusOne(-1), sixtyFour(64), zero(0);
    EXPECT_EQ(ValueOf(Get<integer>(numbered, &five, nullptr)), 5);
    EXPECT_EQ(ValueOf(Get<integer>(numbered, &minusOne, nullptr)), std::nullopt);
    // The index is the bit's number and the object is the integer examined: 5 is binary 101, so
    // bit 0 is set.
    EXPECT_EQ(ValueOf(Get<boolean>(bit, &zero, &five)), true);
    EXPECT_EQ(ValueOf(Get<boolean>(bit, &sixtyFour, &minusOne)), true);
    // This case tells the two behaviours apart: -1 converted to unsigned would be a huge index,
    // and that bit of -1 would be true.
    EXPECT_EQ(ValueOf(Get<boolean>(bit, &minusOne, &minusOne)), std::nullopt);
}

TEST(IntegerType, WorldExtremesAndAbsoluteValue) {
    EXPECT_EQ(ValueOf(Get<integer>(PropertyOf("", "greatest integer"), nullptr, nullptr)),
              greatest);
    // Looked up by the plural, which must yield the same single value.
    EXPECT_EQ(ValueOf(Get<integer>(PropertyOf("", "least integers"), nullptr, nullptr)), least);
    const PropertyAccessor& absolute = PropertyOf("integer", "absolute value");
    const integer negative(-9), lowest(least);
    EXPECT_EQ(ValueOf(Get<integer>(absolute, nullptr, &negative)), 9);
    EXPECT_EQ(ValueOf(Get<integer>(absolute, nullptr, &lowest)), std::nullopt);
}

// The bounds are given in descending order on purpose: the properties return the stored first and
// second value, 3 and -2, without sorting them.
TEST(IntegerType, RangeBoundsAreNotFingerprinted) {
    const integer_range range{integer(3), integer(-2)};
    const PropertyAccessor& lower = PropertyOf("integer range", "lower bound");
    const PropertyAccessor& upper = PropertyOf("integer range", "upper bounds");
    EXPECT_EQ(ValueOf(Get<integer>(lower, nullptr, &range)), 3);
    EXPECT_EQ(ValueOf(Get<integer>(upper, nullptr, &range)), -2);
    // A null pointer here means that the property was registered without a fingerprint function,
    // unlike the integer operators, which carry DependsOnlyOnParameters.
    EXPECT_EQ(lower.fingerprint, nullptr);
    EXPECT_EQ(upper.fingerprint, nullptr);
    EXPECT_EQ(TypeNamed("integer range").Fingerprint(), nullptr);
}

TEST(IntegerType, FingerprintsTheEightBytesMostSignificantFirst) {
    const GuardType& type = TypeNamed("integer");
    EXPECT_EQ(&type, Registry().IntegerType());
    EXPECT_EQ(type.ValueSize(), 8U);
    ASSERT_NE(type.Fingerprint(), nullptr);
    // Eight different bytes make the order visible: the least significant byte first would feed 8,
    // 7, 6 and so on, and give another sum.
    const integer value(0x0102030405060708);
    Fingerprinter ofValue, ofBytes;
    type.Fingerprint()(ofValue, &value);
    const std::uint8_t bigEndian[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ofBytes.Accumulate(ConstData(bigEndian, sizeof bigEndian));
    EXPECT_EQ(ofValue.Sum(), ofBytes.Sum());
}

namespace {

// Gives a braced list a type, so that it can be written inline as the argument of AsIntegers.
std::vector<std::int64_t> Integers(std::initializer_list<std::int64_t> values) {
    return values;
}

std::vector<integer> AsIntegers(const std::vector<std::int64_t>& values) {
    std::vector<integer> result;
    for (const std::int64_t value : values)
        result.emplace_back(value);
    return result;
}

} // namespace

// These properties work on a whole plural: each value is fed into a state, and the results are
// read only afterwards.
TEST(IntegerType, MinimumMaximumAndExtremaOfAPlural) {
    struct Case {
        std::vector<std::int64_t> values;
        std::vector<std::int64_t> minimum, maximum;
        std::vector<std::pair<std::int64_t, std::int64_t>> extrema;
    };
    // An empty plural has no minimum, maximum or extrema, so the expected lists are empty and hold
    // no default value. A single value is both ends, so -4 gives the pair (-4, -4).
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{3, 1, 2}, {1}, {3}, {{1, 3}}},
        {{least, greatest, 0}, {least}, {greatest}, {{least, greatest}}},
        {{-4}, {-4}, {-4}, {{-4, -4}}},
    };
    const auto read = [](const integer& value) { return value.Value(); };
    const auto readPair = [](const InspectorTuple2<integer, integer>& pair) {
        return std::make_pair(pair.First().Value(), pair.Second().Value());
    };
    const PropertyAccessor& minimum = PropertyOf("integer", "minimum");
    const PropertyAccessor& maximum = PropertyOf("integer", "maxima");
    const PropertyAccessor& extrema = PropertyOf("integer", "extrema");
    // The type of the pair is found under the tuple's full name, with its spaces and parentheses.
    EXPECT_EQ(extrema.resultType, &TypeNamed("( integer, integer )"));
    for (const Case& c : cases) {
        const std::vector<integer> values = AsIntegers(c.values);
        // Each aggregation owns the state of one accessor, so the three need separate objects;
        // they are made anew for every case.
        Aggregation ofMinimum(minimum), ofMaximum(maximum), ofExtrema(extrema);
        EXPECT_EQ(ofMinimum.Run<integer>(values, read), c.minimum);
        EXPECT_EQ(ofMaximum.Run<integer>(values, read), c.maximum);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_EQ((ofExtrema.Run<InspectorTuple2<integer, integer>>(values, readPair)), c.extrema);
    }
}

// Equal values are merged into one result with a count, and the results come in ascending order,
// whatever the order of the input.
TEST(IntegerType, UniqueValuesCountEachValueInAscendingOrder) {
    const PropertyAccessor& unique = PropertyOf("integer", "unique values");
    const GuardType& withMultiplicity = TypeNamed("integer with multiplicity");
    EXPECT_EQ(unique.resultType, &withMultiplicity);
    // With integer as its parent, the counted type is declared to the registry as a kind of
    // integer.
    EXPECT_EQ(withMultiplicity.Parent(), Registry().IntegerType());
    const PropertyAccessor& multiplicity = PropertyOf("integer with multiplicity", "multiplicity");

    using Counted = WithMultiplicity<integer>;
    const auto read = [&](const Counted& value) {
        // the count as the engine reads it through the "multiplicity" property
        const std::optional<integer> count = Get<integer>(multiplicity, nullptr, &value);
        // A missing count is shown as -1, which no expected pair contains, so it fails the
        // comparison instead of stopping the test.
        return std::make_pair(value.Value().Value(), count ? count->Value() : -1);
    };
    // One state serves all three runs. Run begins with the initialising call, which must clear
    // what the run before left behind.
    Aggregation aggregation(unique);
    using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // The input 2, 1, 2 gives 1 once and then 2 twice.
    EXPECT_EQ(aggregation.Run<Counted>(AsIntegers(Integers({2, 1, 2})), read),
              (Pairs{{1, 1}, {2, 2}}));
    // The order is by signed value, so the least integer comes before -1, and the three 5s are
    // counted although they are not all adjacent.
    EXPECT_EQ(aggregation.Run<Counted>(AsIntegers(Integers({5, least, 5, 5, -1})), read),
              (Pairs{{least, 1}, {-1, 1}, {5, 3}}));
    // the state is reused: an empty plural has no unique values
    EXPECT_EQ(aggregation.Run<Counted>(AsIntegers({}), read), Pairs{});
}
