// The interval lexer's word table and numeral bytes, both constants.
#include "foundation/text/timeparse/IntervalLexer.h"

namespace {

using L = IntervalLanguage;

constexpr TokenTableAssociation<L::PartOfSpeech> kWords[] = {
    {"day", L::dayWord},
    {"days", L::dayWord},
    {nullptr, L::sentence},
};
constexpr TokenTable<L::PartOfSpeech> kWordTable(kWords);

constexpr ByteSet kNumericWithPeriod = ByteSet::Of("0123456789.");

} // namespace

IntervalLexer::IntervalLexer(IntervalLexemeAcceptor& acceptor)
    : LanguageLexer(acceptor, ReservedWords(), NumericWithPeriod()) {}

const TokenTable<IntervalLanguage::PartOfSpeech>& IntervalLexer::ReservedWords() {
    return kWordTable;
}

const ByteSet& IntervalLexer::NumericWithPeriod() {
    return kNumericWithPeriod;
}
