// The phrases that split a string at a delimiter: "substring separated by", "substring before",
// "substring after" and "substring between", each an iterated property with the delimiter as
// its string index.
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/types/strings/WordIterators.h"

namespace {

template <class It>
class WordPhrase
    : public IteratedPropertyByIndexOfObject<It, substring, inspector_string, inspector_string> {
public:
    WordPhrase(const char* singular, const char* plural)
        : IteratedPropertyByIndexOfObject<It, substring, inspector_string, inspector_string>(
              singular, plural, &It::Start, &It::Finished, &It::Next, DependsOnlyOnParameters) {}
};

const WordPhrase<word_separated_iterator> separated("substring separated by",
                                                    "substrings separated by");
const WordPhrase<word_before_iterator> before("substring before", "substrings before");
const WordPhrase<word_after_iterator> after("substring after", "substrings after");
const WordPhrase<word_between_iterator> between("substring between", "substrings between");

} // namespace
