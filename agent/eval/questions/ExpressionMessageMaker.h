// ExpressionMessageMaker: the one maker of the English texts shown for failed relevance
// expressions. Its dispatchers are called inside a catch clause for the phase that failed
// (parsing, evaluation, coercion): each rethrows the failure being handled, catches it again by
// class, in a fixed order, and words it. A subclass may replace single handlers.
//
// The message lives in a 256-byte area inside the object; what does not fit is dropped, and a
// text cut there ends on a whole UTF-8 character.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <string_view>

class OperationNotDefined;
class CharacterSetResult;
class SingularExpressionRequired;
class BooleanExpressionRequired;
class ItUsedWithoutWhose;
class ParsingFailure;
class WordTooLong;
class PhraseTooLong;
class StringConstantTooLong;
class UnfinishedStringConstant;
class StringEncodingError;
class IntegerConstantTooLarge;
class InvalidOperator;
class UnexpectedCharacter;
class IncompatibleTypes;
class TupleIndexOutOfRange;
class TupleIndexNotAnIntegerLiteral;
class UnfinishedCommentError;
class InspectorBlacklisted;
class ExpressionTooDeeplyNested;
class InspectorInterruption;
class ArgumentDoesNotExist;
class ArgumentNotUnique;
class ValueNotConverted;
class NoInspectorContext;
class UserDefinedInspectionError;
class InspectorDefinedError;
class CannotEvaluateNow;
class UnrepresentableBinaryString;
class UnrepresentableBinaryStringU8;
class UnrepresentableBinaryStringU16;
class UnrepresentableBinaryStringEncoding;
class BinaryManipulationNotSupported;
class TooManyDatasources;
class NotValidHEX;
class ConversionHasWrongType;

class ExpressionMessageMaker {
public:
    static constexpr std::uint32_t capacity = 256;

    ExpressionMessageMaker() = default;
    virtual ~ExpressionMessageMaker() = default;
    ExpressionMessageMaker(const ExpressionMessageMaker&) = delete;
    ExpressionMessageMaker& operator=(const ExpressionMessageMaker&) = delete;

    // The message as UTF-8 bytes, valid until the next change.
    ConstData Message() const { return ConstData(area.data(), length); }
    std::string_view MessageText() const {
        return std::string_view(reinterpret_cast<const char*>(area.data()), length);
    }

    // The dispatchers: each must be called while a failure is being handled (inside a catch
    // clause). Each empties the message first and leaves exactly one message.
    virtual void Reset();
    virtual void HandleParsingException();
    virtual void HandleEvaluationException();
    // Words the parser's own failures; rethrows anything else.
    virtual void HandleParsingSpecificExceptions();
    virtual void HandleCoercionException();

    virtual void Handle(const std::bad_alloc&);
    virtual void Handle(const OperationNotDefined& e);
    virtual void Handle(const CharacterSetResult& e);
    virtual void Handle(const SingularExpressionRequired&);
    virtual void Handle(const BooleanExpressionRequired&);
    virtual void Handle(const ItUsedWithoutWhose&);
    virtual void Handle(const ParsingFailure&);
    virtual void Handle(const WordTooLong&);
    virtual void Handle(const PhraseTooLong&);
    virtual void Handle(const StringConstantTooLong&);
    virtual void Handle(const UnfinishedStringConstant&);
    virtual void Handle(const StringEncodingError&);
    virtual void Handle(const IntegerConstantTooLarge&);
    virtual void Handle(const InvalidOperator&);
    virtual void Handle(const UnexpectedCharacter&);
    virtual void Handle(const IncompatibleTypes&);
    virtual void Handle(const TupleIndexOutOfRange& e);
    virtual void Handle(const TupleIndexNotAnIntegerLiteral&);
    virtual void Handle(const UnfinishedCommentError&);
    virtual void Handle(const InspectorBlacklisted& e);
    virtual void HandleOtherParsingException(const std::exception&);
    // Words the failure being handled with the parsing phase's fallback message.
    virtual void HandleOtherParsingException();
    virtual void Handle(const InspectorInterruption&);
    virtual void Handle(const ArgumentDoesNotExist&);
    virtual void Handle(const ArgumentNotUnique&);
    virtual void Handle(const ValueNotConverted&);
    virtual void Handle(const NoInspectorContext&);
    virtual void Handle(const UserDefinedInspectionError& e);
    virtual void Handle(const InspectorDefinedError& e);
    virtual void Handle(const CannotEvaluateNow&);
    virtual void Handle(const UnrepresentableBinaryString&);
    virtual void Handle(const UnrepresentableBinaryStringU8&);
    virtual void Handle(const UnrepresentableBinaryStringU16&);
    virtual void Handle(const UnrepresentableBinaryStringEncoding&);
    virtual void Handle(const BinaryManipulationNotSupported&);
    virtual void Handle(const TooManyDatasources&);
    virtual void Handle(const NotValidHEX& e);
    virtual void HandleOtherEvaluationException(const std::exception&);
    virtual void HandleOtherEvaluationException();
    virtual void Handle(const ConversionHasWrongType& e);
    virtual void HandleOtherCoercionException(const std::exception&);
    virtual void HandleOtherCoercionException();
    virtual void Handle(const ExpressionTooDeeplyNested&);

protected:
    // Appends as much of the text as fits, in whole UTF-8 characters; once a text did not fit,
    // later ones are dropped.
    void AppendBytes(ConstData text);
    void Append(std::string_view text);
    // Appends an exception's text without its trailing NUL bytes.
    void AppendExceptionText(ConstData text);

private:
    // The fallback of a phase: `prefix` and the failure's text for a DebuggableException, else
    // `unknown`.
    void HandleOther(std::string_view prefix, std::string_view unknown);

    std::array<std::uint8_t, capacity> area{};
    std::uint32_t length = 0;
    // A text was cut: the message is complete.
    bool full = false;
};
