// ExpressionMessageMaker: the texts of failed relevance expressions, chosen by exception class.
#include "agent/eval/questions/ExpressionMessageMaker.h"

#include "agent/eval/questions/EvaluationRefusals.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/errors/UserDefinedInspectionError.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/expressions/TupleErrors.h"
#include "relevance/engine/expressions/ValueNotConverted.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorBlacklisted.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/syntax/SyntaxErrors.h"

#include <algorithm>
#include <charconv>

namespace {

ConstData BytesOf(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.end());
}

constexpr std::string_view parsingPrefix = "The expression could not be understood: ";
constexpr std::string_view parsingUnknown =
    "The expression could not be understood for an unknown reason.";
constexpr std::string_view evaluationPrefix = "The expression could not be evaluated: ";
constexpr std::string_view evaluationUnknown =
    "The expression could not be evaluated for an unknown reason.";
constexpr std::string_view coercionPrefix = "The expression could not be converted: ";
constexpr std::string_view coercionUnknown =
    "The expression could not be converted for an unknown reason.";

} // namespace

void ExpressionMessageMaker::AppendBytes(ConstData text) {
    if (full) return;
    // A text cut short keeps whole UTF-8 characters only, and nothing is added after it: the
    // message ends where the cut is.
    const ConstData kept = ShortenedToWholeCharacters(text, capacity - length);
    std::copy_n(kept.begin(), kept.Size(), area.begin() + length);
    length += kept.Size();
    full = kept.Size() < text.Size();
}

void ExpressionMessageMaker::Append(std::string_view text) {
    AppendBytes(ConstData(text));
}

void ExpressionMessageMaker::AppendExceptionText(ConstData text) {
    const std::uint8_t* end = text.end();
    while (end != text.begin() && end[-1] == 0)
        --end;
    AppendBytes(ConstData(text.begin(), end));
}

void ExpressionMessageMaker::Reset() {
    length = 0;
    full = false;
}

void ExpressionMessageMaker::HandleParsingException() {
    Reset();
    try {
        HandleParsingSpecificExceptions();
    } catch (const std::exception& e) {
        HandleOtherParsingException(e);
    } catch (...) {
        HandleOtherParsingException();
    }
}

void ExpressionMessageMaker::HandleParsingSpecificExceptions() {
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        Handle(e);
    } catch (const SingularExpressionRequired& e) {
        Handle(e);
    } catch (const BooleanExpressionRequired& e) {
        Handle(e);
    } catch (const IncompatibleTypes& e) {
        Handle(e);
    } catch (const ItUsedWithoutWhose& e) {
        Handle(e);
    } catch (const OperationNotDefined& e) {
        Handle(e);
    } catch (const ParsingFailure& e) {
        Handle(e);
    } catch (const WordTooLong& e) {
        Handle(e);
    } catch (const PhraseTooLong& e) {
        Handle(e);
    } catch (const StringConstantTooLong& e) {
        Handle(e);
    } catch (const UnfinishedStringConstant& e) {
        Handle(e);
    } catch (const StringEncodingError& e) {
        Handle(e);
    } catch (const IntegerConstantTooLarge& e) {
        Handle(e);
    } catch (const InvalidOperator& e) {
        Handle(e);
    } catch (const UnexpectedCharacter& e) {
        Handle(e);
    } catch (const TupleIndexOutOfRange& e) {
        Handle(e);
    } catch (const TupleIndexNotAnIntegerLiteral& e) {
        Handle(e);
    } catch (const UnfinishedCommentError& e) {
        Handle(e);
    } catch (const InspectorBlacklisted& e) {
        Handle(e);
    } catch (const ExpressionTooDeeplyNested& e) {
        Handle(e);
    }
}

void ExpressionMessageMaker::HandleEvaluationException() {
    Reset();
    try {
        throw;
    } catch (const InspectorInterruption& e) {
        Handle(e);
    } catch (const std::bad_alloc& e) {
        Handle(e);
    } catch (const ArgumentDoesNotExist& e) {
        Handle(e);
    } catch (const ArgumentNotUnique& e) {
        Handle(e);
    } catch (const ValueNotConverted& e) {
        Handle(e);
    } catch (const NoInspectorContext& e) {
        Handle(e);
    } catch (const UserDefinedInspectionError& e) {
        Handle(e);
    } catch (const InspectorDefinedError& e) {
        Handle(e);
    } catch (const CannotEvaluateNow& e) {
        Handle(e);
    } catch (const OperationNotDefined& e) {
        Handle(e);
    } catch (const CharacterSetResult& e) {
        Handle(e);
    } catch (const UnrepresentableBinaryStringEncoding& e) {
        Handle(e);
    } catch (const UnrepresentableBinaryStringU16& e) {
        Handle(e);
    } catch (const UnrepresentableBinaryStringU8& e) {
        Handle(e);
    } catch (const UnrepresentableBinaryString& e) {
        Handle(e);
    } catch (const NotValidHEX& e) {
        Handle(e);
    } catch (const TooManyDatasources& e) {
        Handle(e);
    } catch (const NoSuchObject& e) {
        HandleOtherEvaluationException(e);
    } catch (...) {
        // An expression may be parsed lazily, while it is evaluated.
        try {
            HandleParsingSpecificExceptions();
        } catch (const std::exception& e) {
            HandleOtherEvaluationException(e);
        } catch (...) {
            HandleOtherEvaluationException();
        }
    }
}

void ExpressionMessageMaker::HandleCoercionException() {
    Reset();
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        Handle(e);
    } catch (const ConversionHasWrongType& e) {
        Handle(e);
    } catch (const OperationNotDefined& e) {
        Handle(e);
    } catch (const std::exception& e) {
        HandleOtherCoercionException(e);
    } catch (...) {
        HandleOtherCoercionException();
    }
}

void ExpressionMessageMaker::HandleOther(std::string_view prefix, std::string_view unknown) {
    try {
        throw;
    } catch (const DebuggableException& e) {
        Append(prefix);
        AppendExceptionText(BytesOf(e.uwhat()));
    } catch (...) {
        Append(unknown);
    }
}

void ExpressionMessageMaker::HandleOtherParsingException(const std::exception&) {
    HandleOtherParsingException();
}
void ExpressionMessageMaker::HandleOtherParsingException() {
    HandleOther(parsingPrefix, parsingUnknown);
}
void ExpressionMessageMaker::HandleOtherEvaluationException(const std::exception&) {
    HandleOtherEvaluationException();
}
void ExpressionMessageMaker::HandleOtherEvaluationException() {
    HandleOther(evaluationPrefix, evaluationUnknown);
}
void ExpressionMessageMaker::HandleOtherCoercionException(const std::exception&) {
    HandleOtherCoercionException();
}
void ExpressionMessageMaker::HandleOtherCoercionException() {
    HandleOther(coercionPrefix, coercionUnknown);
}

void ExpressionMessageMaker::Handle(const std::bad_alloc&) {
    Append("There's not enough memory.");
}
void ExpressionMessageMaker::Handle(const OperationNotDefined& e) {
    Append("The operator \"");
    AppendExceptionText(e.OperationName());
    Append("\" is not defined.");
}
void ExpressionMessageMaker::Handle(const CharacterSetResult& e) {
    AppendExceptionText(BytesOf(e.uwhat()));
    Append(".");
}
void ExpressionMessageMaker::Handle(const SingularExpressionRequired&) {
    Append("A singular expression is required.");
}
void ExpressionMessageMaker::Handle(const BooleanExpressionRequired&) {
    Append("A boolean expression is required.");
}
void ExpressionMessageMaker::Handle(const ItUsedWithoutWhose&) {
    Append("\"It\" used outside of \"whose\" clause.");
}
void ExpressionMessageMaker::Handle(const ParsingFailure&) {
    Append("This expression could not be parsed.");
}
void ExpressionMessageMaker::Handle(const WordTooLong&) {
    Append("This expression has a very long word.");
}
void ExpressionMessageMaker::Handle(const PhraseTooLong&) {
    Append("This expression has a very long phrase.");
}

void ExpressionMessageMaker::Handle(const ExpressionTooDeeplyNested&) {
    Append("This expression is too deeply nested.");
}
void ExpressionMessageMaker::Handle(const StringConstantTooLong&) {
    Append("This expression has a very long string.");
}
void ExpressionMessageMaker::Handle(const UnfinishedStringConstant&) {
    Append("A string constant had no ending quotation mark.");
}
void ExpressionMessageMaker::Handle(const StringEncodingError&) {
    Append("A string constant had an improper %-sequence.");
}
void ExpressionMessageMaker::Handle(const IntegerConstantTooLarge&) {
    Append("An integer constant was too large.");
}
void ExpressionMessageMaker::Handle(const InvalidOperator&) {
    Append("This expression has strange punctuation.");
}
void ExpressionMessageMaker::Handle(const UnexpectedCharacter&) {
    Append("This expression contained a character which is not allowed.");
}
void ExpressionMessageMaker::Handle(const IncompatibleTypes&) {
    Append("Incompatible types.");
}
void ExpressionMessageMaker::Handle(const TupleIndexOutOfRange& e) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, e.Index());
    Append("The tuple index ");
    Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    Append(" is out of range.");
}
void ExpressionMessageMaker::Handle(const TupleIndexNotAnIntegerLiteral&) {
    Append("This expression contained a tuple index which was not an integer literal.");
}
void ExpressionMessageMaker::Handle(const UnfinishedCommentError&) {
    Append("A comment was not terminated.");
}
void ExpressionMessageMaker::Handle(const InspectorBlacklisted& e) {
    Append("The inspector '");
    Append(std::string_view(e.Key()));
    Append("' is blacklisted.");
}
void ExpressionMessageMaker::Handle(const InspectorInterruption&) {
    Append("Inspector interrupted.");
}
void ExpressionMessageMaker::Handle(const ArgumentDoesNotExist&) {
    Append("Singular expression refers to nonexistent object.");
}
void ExpressionMessageMaker::Handle(const ArgumentNotUnique&) {
    Append("Singular expression refers to non-unique object.");
}
void ExpressionMessageMaker::Handle(const ValueNotConverted&) {
    Append("Could not convert value to required type.");
}
void ExpressionMessageMaker::Handle(const NoInspectorContext&) {
    Append("No inspector context.");
}
void ExpressionMessageMaker::Handle(const UserDefinedInspectionError& e) {
    Append("User-defined error: ");
    AppendExceptionText(e.Message());
}
void ExpressionMessageMaker::Handle(const InspectorDefinedError& e) {
    AppendExceptionText(e.Message());
}
void ExpressionMessageMaker::Handle(const CannotEvaluateNow&) {
    Append("Cannot evaluate expression now or in this context.");
}
void ExpressionMessageMaker::Handle(const UnrepresentableBinaryString&) {
    Append("Unrepresentable binary data in binary_string.");
}
void ExpressionMessageMaker::Handle(const UnrepresentableBinaryStringU8&) {
    Append("Unrepresentable binary data in binary_string. Not UTF-8.");
}
void ExpressionMessageMaker::Handle(const UnrepresentableBinaryStringU16&) {
    Append("Unrepresentable binary data in binary_string. Not UTF-16.");
}
void ExpressionMessageMaker::Handle(const UnrepresentableBinaryStringEncoding&) {
    Append("Unrepresentable binary data in binary_string. Encoding not valid.");
}
void ExpressionMessageMaker::Handle(const BinaryManipulationNotSupported&) {
    Append("Unsupported manipulation against binary_string.");
}
void ExpressionMessageMaker::Handle(const TooManyDatasources&) {
    Append("Cannot evaluate the expression because refers to multiple datasources.");
}
void ExpressionMessageMaker::Handle(const NotValidHEX& e) {
    Append("Input is not valid hexadecimal.");
    if (!e.HasOwnMessage()) return;
    Append(" Error is: ");
    AppendExceptionText(BytesOf(e.uwhat()));
}
void ExpressionMessageMaker::Handle(const ConversionHasWrongType& e) {
    Append("The conversion \"as ");
    AppendExceptionText(e.CastName());
    Append("\" does not produce the required type.");
}
