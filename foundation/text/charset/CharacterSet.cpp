// CharacterSet: opening a converter, installing the invalid-character action and converting whole
// texts. Each conversion runs one ICU call into a fresh string body sized from the converter's
// maximum character size plus a margin; when ICU still asks for more room the body is allocated
// once more at the size ICU reported. The caller's output is replaced only on success.
#include "foundation/text/charset/CharacterSet.h"

#include "foundation/text/charset/CharacterSetCache.h"
#include "foundation/text/charset/CharacterSetNames.h"
#include "foundation/text/charset/ICUUnits.h"

#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The one-character substitution written for characters that cannot be converted.
constexpr UChar kDefaultSubstitution[] = u"?";

using ICUUnits::kLargestICULength;
using ICUUnits::UChars;

// A copy of the bytes as text with the tag `tag`.
template <class E>
AutoUString<E> CopyOf(const char* bytes, std::size_t size, const E& tag) {
    auto begin = reinterpret_cast<const typename E::Unit*>(bytes);
    return MakeUString(UStringRef<E>(tag, begin, begin + size));
}

// Which side of a converter an invalid-input report reads: the bytes its to-Unicode side failed
// on, or the UTF-16 units its from-Unicode side failed on.
enum class FailedSide { ToUnicode, FromUnicode };

// `failure` with the offending input the converter recorded (at most 127 units); without it when
// ICU cannot say.
CharacterSetResult InvalidInputReport(UConverter* converter, FailedSide side,
                                      const ICUResult& failure) {
    std::int8_t count = CharacterSetResult::kMaxInvalidInputUnits;
    UErrorCode status = U_ZERO_ERROR;
    if (side == FailedSide::ToUnicode) {
        char bytes[CharacterSetResult::kMaxInvalidInputUnits];
        ucnv_getInvalidChars(converter, bytes, &count, &status);
        if (U_SUCCESS(status) && count >= 0)
            return CharacterSetResult(failure, bytes, static_cast<std::size_t>(count));
    } else {
        UChar units[CharacterSetResult::kMaxInvalidInputUnits];
        ucnv_getInvalidUChars(converter, units, &count, &status);
        if (U_SUCCESS(status) && count >= 0)
            return CharacterSetResult(failure, units, static_cast<std::size_t>(count));
    }
    return CharacterSetResult(failure);
}

// Converts a whole text of `inputSize` units with one ICU call into a fresh body of at least
// `capacity` units. `call(target, targetCapacity, status)` runs the ICU function `function` and
// returns the length it wrote or needs. After U_BUFFER_OVERFLOW_ERROR the body is allocated again
// at the needed length and the call repeated once. Only on success does `out` take the text; a
// failure is reported with the input that `converter` failed on at `side`.
template <class E, class Call>
CharacterSetResult ConvertWhole(UConverter* converter, FailedSide side, const char* function,
                                std::size_t inputSize, std::size_t capacity, const E& tag,
                                AutoUString<E>& out, Call&& call) {
    ICUResult result(U_ZERO_ERROR, function);
    if (inputSize > kLargestICULength) {
        result.SetErrorCode(U_INDEX_OUTOFBOUNDS_ERROR);
        return result;
    }
    // A converter kept between conversions starts each whole text afresh.
    ucnv_reset(converter);
    UStringBody<E> body(tag, std::min(capacity, kLargestICULength), capacity);
    // The body may hold more than asked for (its inline storage); ICU may use all of it.
    auto room =
        static_cast<std::int32_t>(std::min<std::size_t>(body.CapacityInUnits(), kLargestICULength));
    std::int32_t length = call(body.Get(), room, result.Status());
    if (result.ErrorCode() == U_BUFFER_OVERFLOW_ERROR && length > room) {
        body.Reset(tag, static_cast<std::size_t>(length), static_cast<std::size_t>(length));
        room = length;
        result.SetErrorCode(U_ZERO_ERROR);
        length = call(body.Get(), room, result.Status());
    }
    if (result.IsFailure()) return InvalidInputReport(converter, side, result);
    if (length < 0 || length > room) throw std::out_of_range("SetEnd out of range");
    body.SetEnd(body.begin() + length);
    out = AutoUString<E>(std::move(body));
    return result;
}

template <class Unit>
char* Bytes(Unit* units) {
    static_assert(sizeof(Unit) == 1);
    return reinterpret_cast<char*>(units);
}
template <class Unit>
const char* Bytes(const Unit* units) {
    static_assert(sizeof(Unit) == 1);
    return reinterpret_cast<const char*>(units);
}

} // namespace

CharacterSet::CharacterSet(const char* name, InvalidCharacterAction action, bool stopOnIllegal)
    : action_(action), stopOnIllegal_(stopOnIllegal) {
    Construct(name);
}

CharacterSet::CharacterSet(const std::string& name, InvalidCharacterAction action,
                           bool stopOnIllegal)
    : action_(action), stopOnIllegal_(stopOnIllegal) {
    Construct(name);
}

CharacterSet::CharacterSet(const ConstData& name, InvalidCharacterAction action, bool stopOnIllegal)
    : action_(action), stopOnIllegal_(stopOnIllegal) {
    Construct(MakeString(name));
}

CharacterSet::~CharacterSet() = default;

// ICU reads a name up to its first zero byte, so "UTF-8\0EBCDIC" would open UTF-8: a name
// holding one is refused as ucnv_open refuses a name it does not know.
void CharacterSet::Construct(const std::string& name) {
    if (name.find('\0') != std::string::npos) throw ICUResult(U_FILE_ACCESS_ERROR, "ucnv_open");
    Construct(name.empty() ? nullptr : name.c_str());
}

// Throws with the converter, if any, still owned by converter_, which closes it.
void CharacterSet::Construct(const char* name) {
    ICUResult opened(U_ZERO_ERROR, "ucnv_open");
    converter_.reset(ucnv_open(name, opened.Status()));
    if (opened.IsSuccess() && !converter_) opened.SetErrorCode(U_INTERNAL_PROGRAM_ERROR);
    if (opened.IsFailure()) throw opened;

    ICUResult installed;
    switch (action_) {
    case Stop:
        installed = SetStopOnInvalidCharacter();
        break;
    case Escape:
        installed = SetEscapeInvalidCharacters(UCNV_ESCAPE_UNICODE);
        break;
    case Substitute:
        installed = SetSubstituteInvalidCharacters(kDefaultSubstitution, stopOnIllegal_);
        break;
    default:
        installed = ICUResult(U_ILLEGAL_ARGUMENT_ERROR, "InvalidCharacterAction");
        break;
    }
    if (installed.IsFailure()) throw installed;

    UErrorCode status = U_ZERO_ERROR;
    const char* internalName = ucnv_getName(converter_.get(), &status);
    if (U_SUCCESS(status) && internalName) name_ = StandardizedCharacterSetName(internalName);
    isUTF8_ = name_ == "UTF-8";
}

ICUResult CharacterSet::SetStopOnInvalidCharacter() {
    ICUResult result(U_ZERO_ERROR, "ucnv_setFromUCallBack");
    ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          result.Status());
    if (result.IsFailure()) return result;
    result.SetContext("ucnv_setToUCallBack");
    ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        result.Status());
    return result;
}

ICUResult CharacterSet::SetEscapeInvalidCharacters(const char* option) {
    ICUResult result(U_ZERO_ERROR, "ucnv_setFromUCallBack");
    ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_ESCAPE, option, nullptr, nullptr,
                          result.Status());
    if (result.IsFailure()) return result;
    result.SetContext("ucnv_setToUCallBack");
    ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_ESCAPE, option, nullptr, nullptr,
                        result.Status());
    return result;
}

ICUResult CharacterSet::SetSubstituteInvalidCharacters(const UChar* substitution,
                                                       bool stopOnIllegal) {
    ICUResult result(U_ZERO_ERROR, "ucnv_setSubstString");
    const auto length = static_cast<std::int32_t>(std::char_traits<UChar>::length(substitution));
    ucnv_setSubstString(converter_.get(), substitution, length, result.Status());
    if (result.IsFailure()) return result;
    const void* context = stopOnIllegal ? UCNV_SUB_STOP_ON_ILLEGAL : nullptr;
    result.SetContext("ucnv_setFromUCallBack");
    ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, context, nullptr,
                          nullptr, result.Status());
    if (result.IsFailure()) return result;
    result.SetContext("ucnv_setToUCallBack");
    ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, context, nullptr, nullptr,
                        result.Status());
    return result;
}

bool CharacterSet::IsSingleByte() const {
    return ucnv_getType(converter_.get()) == UCNV_SBCS;
}

bool CharacterSet::IsMultiByte() const {
    return ucnv_getType(converter_.get()) == UCNV_MBCS;
}

int CharacterSet::MaxCharSize() const {
    return ucnv_getMaxCharSize(converter_.get());
}

int CharacterSet::MinCharSize() const {
    return ucnv_getMinCharSize(converter_.get());
}

std::string CharacterSet::StandardName(const char* standard) const {
    UErrorCode status = U_ZERO_ERROR;
    const char* internalName = ucnv_getName(converter_.get(), &status);
    if (U_FAILURE(status) || !internalName) return "";
    const char* alias = ucnv_getStandardName(internalName, standard, &status);
    return U_SUCCESS(status) && alias ? alias : "";
}

// From UTF-8 into this set. Substituting everything goes straight through ICU's algorithmic
// UTF-8 conversion. The other actions decode the UTF-8 with a converter of their own first, set
// up with the same action: ICU's algorithmic path always substitutes malformed UTF-8, which would
// let it through Stop and Substitute's stop-on-illegal rule and hide it from Escape.
template <class E>
CharacterSetResult CharacterSet::FromUTF8(const char* bytes, std::size_t size, const E& tag,
                                          AutoUString<E>& out) const {
    if (size == 0 || isUTF8_) {
        out = CopyOf(bytes, size, tag);
        return {};
    }
    if (action_ == Substitute && !stopOnIllegal_) {
        return ConvertWhole(converter_.get(), FailedSide::FromUnicode, "ucnv_fromAlgorithmic", size,
                            std::size_t(MaxCharSize()) * (size + 10), tag, out,
                            [&](typename E::Unit* target, std::int32_t room, UErrorCode* status) {
                                return ucnv_fromAlgorithmic(
                                    converter_.get(), UCNV_UTF8, Bytes(target), room, bytes,
                                    static_cast<std::int32_t>(size), status);
                            });
    }
    const CharacterSet& utf8 = CachedCharacterSet(ConstData("UTF-8"), action_);
    AutoUString<UTF16> pivot;
    CharacterSetResult result = utf8.ToUTF16(bytes, size, pivot);
    if (result.IsFailure()) return result;
    return FromUTF16(UChars(pivot.begin()), pivot.SizeInUnits(), tag, out);
}

// From this set into UTF-8; substitution goes straight through ICU's algorithmic UTF-8 side, the
// other actions through UTF-16.
template <class E>
CharacterSetResult CharacterSet::ToUTF8(const char* bytes, std::size_t size, const E& tag,
                                        AutoUString<E>& out) const {
    if (size == 0 || isUTF8_) {
        out = CopyOf(bytes, size, tag);
        return {};
    }
    if (action_ == Substitute) {
        return ConvertWhole(
            converter_.get(), FailedSide::ToUnicode, "ucnv_toAlgorithmic", size, 3 * size + 30, tag,
            out, [&](typename E::Unit* target, std::int32_t room, UErrorCode* status) {
                return ucnv_toAlgorithmic(UCNV_UTF8, converter_.get(), Bytes(target), room, bytes,
                                          static_cast<std::int32_t>(size), status);
            });
    }
    AutoUString<UTF16> pivot;
    CharacterSetResult result = ToUTF16(bytes, size, pivot);
    if (result.IsFailure()) return result;
    const CharacterSet& utf8 = CachedCharacterSet(ConstData("UTF-8"), action_);
    return utf8.FromUTF16(UChars(pivot.begin()), pivot.SizeInUnits(), tag, out);
}

template <class E>
CharacterSetResult CharacterSet::FromUTF16(const UChar* units, std::size_t size, const E& tag,
                                           AutoUString<E>& out) const {
    return ConvertWhole(converter_.get(), FailedSide::FromUnicode, "ucnv_fromUChars", size,
                        std::size_t(MaxCharSize()) * (size + 10), tag, out,
                        [&](typename E::Unit* target, std::int32_t room, UErrorCode* status) {
                            return ucnv_fromUChars(converter_.get(), Bytes(target), room, units,
                                                   static_cast<std::int32_t>(size), status);
                        });
}

CharacterSetResult CharacterSet::ToUTF16(const char* bytes, std::size_t size,
                                         AutoUString<UTF16>& out) const {
    return ConvertWhole(converter_.get(), FailedSide::ToUnicode, "ucnv_toUChars", size, size,
                        UTF16{}, out,
                        [&](std::uint16_t* target, std::int32_t room, UErrorCode* status) {
                            return ucnv_toUChars(converter_.get(), UChars(target), room, bytes,
                                                 static_cast<std::int32_t>(size), status);
                        });
}

CharacterSetResult CharacterSet::ConvertFromUTF8(const UStringRef<UTF8>& text,
                                                 AutoUString<Local8Bit>& out) const {
    return FromUTF8(Bytes(text.begin()), text.SizeInUnits(), Local8Bit{}, out);
}

CharacterSetResult CharacterSet::ConvertToUTF8(const UStringRef<Local8Bit>& text,
                                               AutoUString<UTF8>& out) const {
    return ToUTF8(text.begin(), text.SizeInUnits(), UTF8{}, out);
}

CharacterSetResult CharacterSet::ConvertFromUTF8(const UStringRef<UTF8>& text,
                                                 AutoUString<IANANamedTextEncoding>& out) const {
    return FromUTF8(Bytes(text.begin()), text.SizeInUnits(), IANANamedTextEncoding(name_), out);
}

CharacterSetResult CharacterSet::ConvertToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                               AutoUString<UTF8>& out) const {
    return ToUTF8(Bytes(text.begin()), text.SizeInUnits(), UTF8{}, out);
}

CharacterSetResult CharacterSet::ConvertFromUTF16(const UStringRef<UTF16>& text,
                                                  AutoUString<Local8Bit>& out) const {
    return FromUTF16(UChars(text.begin()), text.SizeInUnits(), Local8Bit{}, out);
}

CharacterSetResult CharacterSet::ConvertToUTF16(const UStringRef<Local8Bit>& text,
                                                AutoUString<UTF16>& out) const {
    return ToUTF16(text.begin(), text.SizeInUnits(), out);
}

CharacterSetResult CharacterSet::Convert(const UStringRef<IANANamedTextEncoding>& text,
                                         const CharacterSet& target,
                                         AutoUString<IANANamedTextEncoding>& out) const {
    out = AutoUString<IANANamedTextEncoding>();
    const char* bytes = Bytes(text.begin());
    const std::size_t size = text.SizeInUnits();
    if (name_ == target.name_) {
        out = MakeUString(text);
        return {};
    }
    const IANANamedTextEncoding targetLabel(target.name_);
    if (isUTF8_) return target.FromUTF8(bytes, size, targetLabel, out);
    if (target.isUTF8_) return ToUTF8(bytes, size, targetLabel, out);
    AutoUString<UTF16> pivot;
    CharacterSetResult result = ToUTF16(bytes, size, pivot);
    if (result.IsFailure()) return result;
    return target.FromUTF16(UChars(pivot.begin()), pivot.SizeInUnits(), targetLabel, out);
}

CharacterSetResult CharacterSet::Convert(const char** source, const char* sourceEnd,
                                         const CharacterSet& target, char** targetPosition,
                                         char* targetEnd, UChar* pivotStart, UChar* pivotEnd,
                                         UChar** pivotRead, UChar** pivotWrite) const {
    ICUResult result(U_ZERO_ERROR, "ucnv_convertEx");
    const bool flush = *source == sourceEnd;
    ucnv_convertEx(target.converter_.get(), converter_.get(), targetPosition, targetEnd, source,
                   sourceEnd, pivotStart, pivotRead, pivotWrite, pivotEnd, false, flush,
                   result.Status());
    if (result.IsSuccess() || result.ErrorCode() == U_BUFFER_OVERFLOW_ERROR) return result;
    if (*pivotRead == pivotStart)
        return InvalidInputReport(converter_.get(), FailedSide::ToUnicode, result);
    return InvalidInputReport(target.converter_.get(), FailedSide::FromUnicode, result);
}
