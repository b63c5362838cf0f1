// CaseMap: ICU maps into a string body sized for the input; when ICU reports that the result is
// longer, the body is made exactly as long as ICU asked for and the mapping runs once more.
#include "foundation/text/charset/CaseMap.h"

#include "foundation/text/charset/ICUResult.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

CaseMap::CaseMap(const char* locale) {
    ICUResult opened(U_ZERO_ERROR, "ucasemap_open");
    map_.reset(ucasemap_open(locale, 0, opened.Status()));
    if (opened.IsSuccess() && !map_) opened.SetErrorCode(U_INTERNAL_PROGRAM_ERROR);
    if (opened.IsFailure()) throw opened;
}

CaseMap::~CaseMap() = default;

AutoUString<UTF8> CaseMap::ToLower(const UStringRef<UTF8>& text) const {
    return Map(ucasemap_utf8ToLower, "ucasemap_utf8ToLower", text);
}

AutoUString<UTF8> CaseMap::ToUpper(const UStringRef<UTF8>& text) const {
    return Map(ucasemap_utf8ToUpper, "ucasemap_utf8ToUpper", text);
}

AutoUString<UTF8> CaseMap::Map(MappingFunction function, const char* functionName,
                               const UStringRef<UTF8>& text) const {
    const std::size_t size = text.SizeInUnits();
    if (size == 0) return AutoUString<UTF8>();
    ICUResult result(U_ZERO_ERROR, functionName);
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        result.SetErrorCode(U_INDEX_OUTOFBOUNDS_ERROR);
        throw result;
    }
    const auto source = reinterpret_cast<const char*>(text.begin());
    const auto sourceLength = static_cast<std::int32_t>(size);
    UStringBody<UTF8> body(UTF8{}, 0, size);
    auto room = static_cast<std::int32_t>(
        std::min<std::uint32_t>(body.CapacityInUnits(), std::numeric_limits<std::int32_t>::max()));
    std::int32_t length = function(map_.get(), reinterpret_cast<char*>(body.Get()), room, source,
                                   sourceLength, result.Status());
    if (result.ErrorCode() == U_BUFFER_OVERFLOW_ERROR && length > room) {
        body.Reset(UTF8{}, 0, static_cast<std::size_t>(length));
        room = length;
        result.SetErrorCode(U_ZERO_ERROR);
        length = function(map_.get(), reinterpret_cast<char*>(body.Get()), room, source,
                          sourceLength, result.Status());
    }
    if (result.IsFailure()) throw result;
    if (length < 0 || length > room) {
        result.SetErrorCode(U_INTERNAL_PROGRAM_ERROR);
        throw result;
    }
    body.SetEnd(body.begin() + length);
    return AutoUString<UTF8>(std::move(body));
}

AutoUString<UTF8> ToUpper(const UStringRef<UTF8>& text) {
    return CaseMap("").ToUpper(text);
}

AutoUString<UTF8> ToLower(const UStringRef<UTF8>& text) {
    return CaseMap("").ToLower(text);
}
