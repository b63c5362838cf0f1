// The aggregates "concatenation", "local encoding concatenation" and "zqv encoding
// concatenation" of strings, each without and with a delimiter index.
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/types/strings/StringConcatenation.h"

namespace {

using Text = inspector_string;
using State = string_concatenation;
using Start = void (State::*)();

// Joins the values as they come.
class Joined : public AggregatePropertyOfObject<State, Text, Text> {
public:
    Joined(const char* singular, const char* plural, Start start)
        : AggregatePropertyOfObject<State, Text, Text>(singular, plural, start, &State::Concatenate,
                                                       &State::FirstFinal, &State::NextFinal,
                                                       DependsOnlyOnParameters) {}
};

// Joins the values with the index between them.
class Delimited : public AggregatePropertyByIndexOfObject<State, Text, Text, Text> {
public:
    Delimited(const char* singular, const char* plural, Start start)
        : AggregatePropertyByIndexOfObject<State, Text, Text, Text>(
              singular, plural, start, &State::ConcatenateWithDelimiter, &State::FirstFinal,
              &State::NextFinal, DependsOnlyOnParameters) {}
};

const Joined utf8c1("concatenation", "concatenations", &State::InitializeWithOverride);
const Delimited utf8c2("concatenation", "concatenations", &State::InitializeWithOverride);
const Joined localc1("local encoding concatenation", "local encoding concatenations",
                     &State::InitializeLocal);
const Delimited localc2("local encoding concatenation", "local encoding concatenations",
                        &State::InitializeLocal);
const Joined zqvc1("zqv encoding concatenation", "zqv encoding concatenations",
                   &State::InitializeZQV);
const Delimited zqvc2("zqv encoding concatenation", "zqv encoding concatenations",
                      &State::InitializeZQV);

} // namespace
