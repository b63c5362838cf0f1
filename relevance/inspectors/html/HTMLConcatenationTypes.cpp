// The aggregates "concatenation" and "html concatenation" of html values, without and with a
// separator. "concatenation" of strings with a string separator is the string aggregate.
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/inspectors/html/HTMLConcatenation.h"

namespace {

using State = html_concatenation;
using Text = inspector_string;
using HTML = html_rope;

// Html items without separator.
class Joined : public IteratedAggregatePropertyOfObject<State, HTML, HTML> {
public:
    Joined(const char* singular, const char* plural)
        : IteratedAggregatePropertyOfObject<State, HTML, HTML>(
              singular, plural, &State::FirstInitial, &State::NextInitial, &State::First,
              &State::Next, &State::FirstFinal, &State::NextFinal, DependsOnlyOnParameters) {}
};

// Items of type T with a separator of type S.
template <class S, class T>
class Separated : public IteratedAggregatePropertyByIndexOfObject<State, HTML, S, T> {
    using Base = IteratedAggregatePropertyByIndexOfObject<State, HTML, S, T>;

public:
    Separated(const char* singular, const char* plural, typename Base::PerValue first,
              typename Base::PerValue next)
        : Base(singular, plural, &State::FirstInitial, &State::NextInitial, first, next,
               &State::FirstFinal, &State::NextFinal, DependsOnlyOnParameters) {}
};

const Joined c1("concatenation", "concatenations");
const Separated<Text, HTML> c2("concatenation", "concatenations", &State::FirstStringOfHTML,
                               &State::NextStringOfHTML);
const Separated<HTML, Text> c3("concatenation", "concatenations", &State::FirstHTMLOfString,
                               &State::NextHTMLOfString);
const Separated<HTML, HTML> c4("concatenation", "concatenations", &State::FirstHTMLOfHTML,
                               &State::NextHTMLOfHTML);
const Joined c5("html concatenation", "html concatenations");
const Separated<Text, HTML> c6("html concatenation", "html concatenations",
                               &State::FirstStringOfHTML, &State::NextStringOfHTML);

} // namespace
