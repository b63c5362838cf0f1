// The syntax errors' destructors, which anchor each class's virtual table here, and the
// registration of their exception copiers, so that a host can keep a parse failure and rethrow
// it later with its class.
#include "relevance/engine/syntax/SyntaxErrors.h"

#include "foundation/errors/ExceptionCopier.h"
#include "foundation/grammar/ParsingFailure.h"

namespace {
const ExceptionCopierRegistration<WordTooLong> wordCopier;
const ExceptionCopierRegistration<PhraseTooLong> phraseCopier;
const ExceptionCopierRegistration<InvalidOperator> operatorCopier;
const ExceptionCopierRegistration<StringConstantTooLong> stringTooLongCopier;
const ExceptionCopierRegistration<UnfinishedStringConstant> unfinishedStringCopier;
const ExceptionCopierRegistration<StringEncodingError> encodingCopier;
const ExceptionCopierRegistration<IntegerConstantTooLarge> integerCopier;
const ExceptionCopierRegistration<UnexpectedCharacter> characterCopier;
const ExceptionCopierRegistration<UnfinishedCommentError> commentCopier;
const ExceptionCopierRegistration<ParsingFailure> parsingFailureCopier;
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
