// The syntax errors' destructors, which anchor each class's virtual table here, and the
// registration of their exception copiers, so that a host can keep a parse failure and rethrow
// it later with its class.
#include "relevance/engine/syntax/SyntaxErrors.h"

#include "foundation/text/grammar/ParsingFailure.h"
#include "relevance/engine/errors/ExceptionCopierRegistrations.h"

namespace {
const ExceptionCopierRegistrations<WordTooLong, PhraseTooLong, InvalidOperator,
                                   StringConstantTooLong, UnfinishedStringConstant,
                                   StringEncodingError, IntegerConstantTooLarge,
                                   UnexpectedCharacter, UnfinishedCommentError, ParsingFailure>
    copiers;
} // namespace

WordTooLong::~WordTooLong() = default;
PhraseTooLong::~PhraseTooLong() = default;
InvalidOperator::~InvalidOperator() = default;
StringConstantTooLong::~StringConstantTooLong() = default;
UnfinishedStringConstant::~UnfinishedStringConstant() = default;
StringEncodingError::~StringEncodingError() = default;
IntegerConstantTooLarge::~IntegerConstantTooLarge() = default;
UnexpectedCharacter::~UnexpectedCharacter() = default;
UnfinishedCommentError::~UnfinishedCommentError() = default;
