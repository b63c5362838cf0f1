// Building grammars by hand from productions and states: prefix sharing, the order of
// alternatives, unit productions, definition faults, and the interval language's worked example.
#include "foundation/text/grammar/Parser.h"
#include "foundation/text/grammar/ProductionOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The interval language: [sign] (n "day" ["," h ":" m ":" s] | h ":" m ":" s).
struct Interval {
    // The symbols number from 0 and sentence comes last, so its value 9 is also the count of the
    // symbols below it.
    enum PartOfSpeech {
        number,
        dayWord,
        colon,
        comma,
        plus,
        minus,
        days,
        hoursMinutesSeconds,
        magnitude,
        sentence,
    };
    static constexpr PartOfSpeech sentenceSymbol = sentence;
};

// The grammar stores pointers to these virtual members, so a reduction reaches the override in
// whichever object the parser was given. Pushing numbers is not part of the interface; the front
// end does that on the concrete object.
class IntervalRPN {
public:
    virtual ~IntervalRPN() = default;
    virtual void MakeDays() = 0;
    virtual void MakeHoursMinutesSeconds() = 0;
    virtual void AddTimes() = 0;
    virtual void Negate() = 0;
};

// Keeps the operands as a stack with the latest at the back. The actions don't check for missing
// operands: they rely on the grammar running them only after their numbers were pushed.
class Seconds : public IntervalRPN {
public:
    void Push(double value) { values.push_back(value); }
    void MakeDays() override {
        Note("days");
        // One operand and one result, so the value is replaced in place: 2 days become 172800
        // seconds.
        values.back() *= 86400;
    }
    void MakeHoursMinutesSeconds() override {
        Note("hms");
        // Hours, minutes and seconds were pushed in reading order, so they come off in reverse.
        // For 2:03:04 the result is (2 * 60 + 3) * 60 + 4 = 7384, written over the hours.
        const double s = values.back();
        values.pop_back();
        const double m = values.back();
        values.pop_back();
        values.back() = (values.back() * 60 + m) * 60 + s;
    }
    void AddTimes() override {
        Note("add");
        const double top = values.back();
        values.pop_back();
        values.back() += top;
    }
    void Negate() override {
        Note("negate");
        values.back() = -values.back();
    }

    std::vector<double> values;
    // The names of the actions in the order they ran, which lets a test see when a reduction
    // happened and not just its result.
    std::vector<std::string> actions;

private:
    void Note(const char* action) { actions.push_back(action); }
};

// Built the long way, with each Production and GrammaticState declared by hand.
const Grammar<Interval, IntervalRPN>& IntervalGrammar() {
    using I = Interval;
    using R = IntervalRPN;
    using State = GrammaticState<I, R>;
    // All of this is static because the grammar links the very states declared here, and the
    // states point at their productions.
    static Grammar<I, R> grammar;

    static Production<I, R> makeDays(&R::MakeDays, 2, I::days);
    // States are declared from last to first, since each one refers to its successor. The first
    // symbol, here a number, appears in no state; it is given when the production is attached.
    static State makeDays2(makeDays);
    static State makeDays1(makeDays, I::dayWord, makeDays2);

    // Five symbols but only three values: colons push nothing, so the action finds just the three
    // numbers.
    static Production<I, R> makeHMS(&R::MakeHoursMinutesSeconds, 5, I::hoursMinutesSeconds);
    static State makeHMS5(makeHMS);
    static State makeHMS4(makeHMS, I::number, makeHMS5);
    static State makeHMS3(makeHMS, I::colon, makeHMS4);
    static State makeHMS2(makeHMS, I::number, makeHMS3);
    static State makeHMS1(makeHMS, I::colon, makeHMS2);

    static Production<I, R> addHMS(&R::AddTimes, 3, I::magnitude);
    static State addHMS3(addHMS);
    // Expects a non-terminal: once the clock time after the comma is reduced, this open production
    // takes it instead of a new one being started.
    static State addHMS2(addHMS, I::hoursMinutesSeconds, addHMS3);
    static State addHMS1(addHMS, I::comma, addHMS2);

    // Days without a clock time. The null action leaves the seconds already on the stack as the
    // magnitude's value.
    static Production<I, R> noHMS(nullptr, 1, I::magnitude);
    static State noHMS1(noHMS);
    static Production<I, R> noDays(nullptr, 1, I::magnitude);
    static State noDays1(noDays);

    // The sign pushes no value, so the action finds only the magnitude's seconds on top.
    static Production<I, R> negative(&R::Negate, 2, I::sentence);
    static State negative2(negative);
    static State negative1(negative, I::magnitude, negative2);
    static Production<I, R> positive(nullptr, 2, I::sentence);
    static State positive2(positive);
    static State positive1(positive, I::magnitude, positive2);
    static Production<I, R> noSign(nullptr, 1, I::sentence);
    static State noSign1(noSign);

    [[maybe_unused]] static const bool attached = [] {
        grammar.AttachProduction(I::number, makeDays1);
        grammar.AttachProduction(I::number, makeHMS1);
        // Must come before the production that ends after the days: a final state stops the
        // search, so in the other order a comma could never be taken.
        grammar.AttachProduction(I::days, addHMS1);
        grammar.AttachProduction(I::days, noHMS1);
        grammar.AttachProduction(I::hoursMinutesSeconds, noDays1);
        grammar.AttachProduction(I::minus, negative1);
        grammar.AttachProduction(I::plus, positive1);
        // Used only when no sign is open below; after a sign, the magnitude continues that
        // production instead.
        grammar.AttachProduction(I::magnitude, noSign1);
        return true;
    }();
    return grammar;
}

// A token: its symbol and, for numbers, its value.
struct Token {
    Interval::PartOfSpeech symbol;
    double value = 0;
};

Token N(double value) {
    return Token{Interval::number, value};
}
const Token day{Interval::dayWord};
const Token colon{Interval::colon};
const Token comma{Interval::comma};
const Token minus{Interval::minus};
const Token plus{Interval::plus};

// Parses the tokens; the value in seconds, or the index of the failing step (the token count
// for the end) as a negative number minus one.
double Parse(Seconds& seconds, const std::vector<Token>& tokens) {
    Parser<Interval, IntervalRPN> parser(IntervalGrammar(), seconds);
    // Declared outside the try block so that the handler can still read where the parse stopped.
    std::size_t step = 0;
    try {
        for (; step < tokens.size(); ++step) {
            parser.Append(tokens[step].symbol);
            if (tokens[step].symbol == Interval::number) seconds.Push(tokens[step].value);
            parser.Shift();
        }
        parser.Flush();
    } catch (const ParsingFailure&) {
        // The offset of one keeps a failure at step 0 negative: empty input gives -1, and a
        // failure at the token with index 2 gives -3.
        return -1.0 - static_cast<double>(step);
    }
    EXPECT_EQ(seconds.values.size(), 1U);
    return seconds.values.back();
}

} // namespace

TEST(Grammar, ProductionsShareTheirCommonPrefixAndKeepAttachOrder) {
    const auto& grammar = IntervalGrammar();
    const auto* afterNumber = grammar.Root(Interval::number);
    ASSERT_NE(afterNumber, nullptr);
    EXPECT_EQ(afterNumber->Expected(), Interval::dayWord);
    ASSERT_NE(afterNumber->Alternate(), nullptr);
    EXPECT_EQ(afterNumber->Alternate()->Expected(), Interval::colon);
    EXPECT_EQ(afterNumber->Alternate()->Alternate(), nullptr);
    const auto* afterDays = grammar.Root(Interval::days);
    ASSERT_NE(afterDays, nullptr);
    EXPECT_EQ(afterDays->Expected(), Interval::comma);
    EXPECT_TRUE(afterDays->Alternate()->IsFinal());
    // No production starts with a colon, so its chain is empty and the root is null.
    EXPECT_EQ(grammar.Root(Interval::colon), nullptr);
    EXPECT_EQ(grammar.Root(Interval::sentence), nullptr);
}

TEST(Parser, WorkedIntervalExample) {
    Seconds seconds;
    // The days give 86400 as soon as "day" is shifted and the clock time gives 7384 at the last
    // number. That same shift also runs the addition: 93784.
    EXPECT_EQ(Parse(seconds, {N(1), day, comma, N(2), colon, N(3), colon, N(4)}), 93784);
    EXPECT_EQ(seconds.actions, (std::vector<std::string>{"days", "hms", "add"}));
}

TEST(Parser, IntervalTexts) {
    struct Case {
        std::vector<Token> tokens;
        double result; // seconds, or -1 - the failing step
    };
    // With two signs, the second is accepted as the start of another signed production. The
    // failure comes only at the end, when a sentence is reduced while the first sign is still
    // open: step 4, hence -5.
    const Case cases[] = {
        {{N(3), day}, 259200},
        {{minus, N(0), colon, N(0), colon, N(30)}, -30},
        {{plus, N(1), colon, N(0), colon, N(0)}, 3600},
        {{}, -1},                                     // empty input
        {{N(1), day, comma}, -4},                     // stops inside a production
        {{N(1), colon, N(2), colon, N(3), N(4)}, -6}, // complete early, then more
        {{N(1), colon, N(30)}, -4},                   // no seconds
        {{minus, minus, N(1), day}, -5},              // two signs: the sentence comes too early
        {{N(1), day, N(2), colon, N(3), colon, N(4)}, -3}, // no comma
    };
    for (const Case& c : cases) {
        Seconds seconds;
        EXPECT_EQ(Parse(seconds, c.tokens), c.result);
    }
}

TEST(Parser, UnitProductionIsReducedWhenItsSymbolArrives) {
    Seconds seconds;
    Parser<Interval, IntervalRPN> parser(IntervalGrammar(), seconds);
    const auto feed = [&](const std::vector<Token>& tokens) {
        for (const Token& token : tokens) {
            parser.Append(token.symbol);
            if (token.symbol == Interval::number) seconds.Push(token.value);
            parser.Shift();
        }
    };
    // Clock time: its production and the unit productions above it are reduced at the last
    // number, so the sentence is complete before the end is announced.
    feed({N(1), colon, N(2), colon, N(3)});
    EXPECT_TRUE(parser.Accepted());
    // Does nothing here, because the sentence is already accepted.
    parser.Flush();
    // The stack is empty and a number could start a production, but an accepted sentence refuses
    // further symbols.
    EXPECT_THROW(parser.Append(Interval::number), ParsingFailure);

    // Days: reduced at once, but its chain starts with the state expecting a comma, so the
    // decision waits for the next symbol or the end.
    parser.Reset();
    // Resetting the parser leaves the semantics object alone, so it is cleared separately.
    // Assigning to the same object keeps the parser's reference valid.
    seconds = Seconds();
    feed({N(2), day});
    EXPECT_EQ(seconds.actions, (std::vector<std::string>{"days"}));
    EXPECT_FALSE(parser.Accepted());
    // The end of input cannot be the expected comma, so the search moves on to the final
    // alternative and reduces up to the sentence.
    parser.Flush();
    EXPECT_TRUE(parser.Accepted());
    EXPECT_EQ(seconds.values, (std::vector<double>{172800}));
}

namespace {

struct Letters {
    enum PartOfSpeech { a, b, c, d, word, sentence };
    static constexpr PartOfSpeech sentenceSymbol = sentence;
};

// A semantics object needs no base class or virtual members. This one holds no values and just
// writes one digit per action, so the string shows which ran and in what order.
class Recorder {
public:
    void First() { actions += "1"; }
    void Second() { actions += "2"; }
    void Third() { actions += "3"; }
    std::string actions;
};

using L = Letters;
template <std::uint16_t K>
using P = ProductionOf<L, Recorder, K>;

// Returns the digits of the actions that ran, with "!" added on failure. Actions run before the
// failure stay visible: "1!" means that the first action ran and then the parse failed.
std::string ParseLetters(const Grammar<L, Recorder>& grammar,
                         const std::vector<L::PartOfSpeech>& input) {
    Recorder recorder;
    Parser<L, Recorder> parser(grammar, recorder);
    try {
        for (const L::PartOfSpeech symbol : input) {
            parser.Append(symbol);
            parser.Shift();
        }
        parser.Flush();
    } catch (const ParsingFailure&) {
        return recorder.actions + "!";
    }
    return recorder.actions;
}

} // namespace

TEST(Grammar, SharedPrefixLeadsToBothProductions) {
    Grammar<L, Recorder> grammar;
    P<3> abc(&Recorder::First, L::word, {L::a, L::b, L::c});
    P<3> abd(&Recorder::Second, L::word, {L::a, L::b, L::d});
    P<1> sentence(nullptr, L::sentence, {L::word});
    abc.AttachTo(grammar);
    abd.AttachTo(grammar);
    sentence.AttachTo(grammar);
    // The second production goes on from the first one's state after "a".
    const auto* afterA = grammar.Root(L::a);
    // The same address, not just an equal state: the grammar links the caller's own states.
    EXPECT_EQ(afterA, &abc.FirstState());
    EXPECT_EQ(afterA->Alternate(), nullptr);
    EXPECT_EQ(afterA->Next()->Expected(), L::c);
    // The productions part only after "b", where the second one's state hangs as an alternative to
    // the first one's.
    EXPECT_EQ(afterA->Next()->Alternate()->Expected(), L::d);
    EXPECT_EQ(ParseLetters(grammar, {L::a, L::b, L::c}), "1");
    EXPECT_EQ(ParseLetters(grammar, {L::a, L::b, L::d}), "2");
    // Both alternatives after "b" still expect a symbol, so the end of input finds nothing to
    // reduce and no action runs.
    EXPECT_EQ(ParseLetters(grammar, {L::a, L::b}), "!");
}

TEST(Grammar, FirstCompleteOrExpectingAlternativeWins) {
    // "a" alone attached before "a b": the longer production can never be used.
    Grammar<L, Recorder> prefixFirst;
    P<1> shortOne(&Recorder::First, L::word, {L::a});
    P<2> longOne(&Recorder::Second, L::word, {L::a, L::b});
    P<1> sentence(nullptr, L::sentence, {L::word});
    shortOne.AttachTo(prefixFirst);
    longOne.AttachTo(prefixFirst);
    sentence.AttachTo(prefixFirst);
    EXPECT_EQ(ParseLetters(prefixFirst, {L::a}), "1");
    // Shifting "a" puts a final state on top, which is reduced right up to the sentence. The "b"
    // then arrives after a complete input.
    EXPECT_EQ(ParseLetters(prefixFirst, {L::a, L::b}), "1!");

    // Attached the other way round, both are reachable; the short one waits for the next symbol.
    Grammar<L, Recorder> longFirst;
    P<1> shortTwo(&Recorder::First, L::word, {L::a});
    P<2> longTwo(&Recorder::Second, L::word, {L::a, L::b});
    P<1> sentenceTwo(nullptr, L::sentence, {L::word});
    longTwo.AttachTo(longFirst);
    shortTwo.AttachTo(longFirst);
    sentenceTwo.AttachTo(longFirst);
    EXPECT_EQ(ParseLetters(longFirst, {L::a}), "1");
    // After "a" the first alternative expects "b" and takes it, so the final one behind it is not
    // reached.
    EXPECT_EQ(ParseLetters(longFirst, {L::a, L::b}), "2");
}

TEST(Grammar, SentenceReducedOverAnOpenProductionFails) {
    // "b" makes a sentence by itself; after an open "a" that expects "c" nothing else takes it.
    Grammar<L, Recorder> grammar;
    P<3> acd(&Recorder::First, L::word, {L::a, L::c, L::d});
    P<1> bWord(&Recorder::Second, L::word, {L::b});
    P<1> sentence(&Recorder::Third, L::sentence, {L::word});
    acd.AttachTo(grammar);
    bWord.AttachTo(grammar);
    sentence.AttachTo(grammar);
    EXPECT_EQ(ParseLetters(grammar, {L::a, L::c, L::d}), "13");
    EXPECT_EQ(ParseLetters(grammar, {L::b}), "23");
    // The sentence's action has run when the failure is found.
    EXPECT_EQ(ParseLetters(grammar, {L::a, L::b}), "23!");
}

TEST(Grammar, DefinitionFaultsAreReported) {
    Grammar<L, Recorder> grammar;
    P<2> ab(&Recorder::First, L::word, {L::a, L::b});
    P<2> again(&Recorder::Second, L::word, {L::a, L::b});
    ab.AttachTo(grammar);
    // A different object with the same right-hand side is a duplicate too, even though its action
    // differs.
    EXPECT_THROW(again.AttachTo(grammar), DuplicateProduction);
    EXPECT_THROW(ab.AttachTo(grammar), DuplicateProduction);
    EXPECT_EQ(grammar.Root(L::a), &ab.FirstState());
    // The refused attachments left no trace: the chain after "b" still holds only the first
    // production's final state.
    EXPECT_EQ(grammar.Root(L::a)->Next()->Alternate(), nullptr);

    using Bad = P<2>;
    using Plain = Production<L, Recorder>;
    // The count and left-hand symbol are valid, so the base class accepts them and the throw comes
    // from building the state that would expect the sentence. The outer parentheses keep the macro
    // from splitting the braces at their commas.
    EXPECT_THROW((Bad{nullptr, L::word, {L::a, L::sentence}}), InvalidProduction);
    EXPECT_THROW((Plain{nullptr, 0, L::word}), InvalidProduction);
    // The sentence has the value 5 and is the highest left-hand symbol allowed, so 6 is the first
    // one refused.
    EXPECT_THROW((Plain{nullptr, 1, static_cast<L::PartOfSpeech>(6)}), InvalidProduction);
    // Construction succeeds because no state records the first symbol; it is checked only on
    // attachment.
    P<1> startsWithSentence(nullptr, L::word, {L::sentence});
    EXPECT_THROW(startsWithSentence.AttachTo(grammar), InvalidProduction);
}

TEST(GrammaticState, FinalStateStopsTheSearchForAnAlternative) {
    Grammar<L, Recorder> grammar;
    P<2> ab(nullptr, L::word, {L::a, L::b});
    P<1> a(nullptr, L::word, {L::a});
    P<2> ac(nullptr, L::word, {L::a, L::c});
    ab.AttachTo(grammar);
    a.AttachTo(grammar);
    ac.AttachTo(grammar);
    const auto* chain = grammar.Root(L::a);
    EXPECT_EQ(chain->AlternateExpecting(L::b), chain);
    // The state expecting "c" is in the chain, but the final state before it ends the search.
    EXPECT_TRUE(chain->AlternateExpecting(L::c)->IsFinal());
    // Starting behind the final state, the search finds the state expecting "c"; for "d" it runs
    // off the end of the chain and gives null.
    EXPECT_EQ(chain->Alternate()->Alternate()->AlternateExpecting(L::c)->Expected(), L::c);
    EXPECT_EQ(chain->Alternate()->Alternate()->AlternateExpecting(L::d), nullptr);
}
