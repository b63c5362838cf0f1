// The getter templates of the IPS phrases, each bound at compile time to an accessor or to a
// chain of accessors (the first applied to the object, each next one to the previous result).
//
// Texts leave in one of two ways: "local" texts are taken as bytes of the local character set
// and decoded to UTF-8; "UTF-8" texts are taken as UTF-8 and brought to NFC. An optional string
// getter always reads its accessors, also when the engine only asks whether a value exists, so
// that an accessor that throws NoSuchObject answers that question too.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/inspectors/svr4/PackageText.h"

#include <string>
#include <string_view>
#include <utility>

namespace ipsgetters {

template <auto Accessor>
decltype(auto) Follow(const auto& object) {
    return (object.*Accessor)();
}
template <auto Accessor, auto Next, auto... Rest>
decltype(auto) Follow(const auto& object) {
    return Follow<Next, Rest...>((object.*Accessor)());
}

inline ConstData BytesOf(const std::string& text) {
    return ConstData(std::string_view(text));
}
inline ConstData BytesOf(ConstData bytes) {
    return bytes;
}

} // namespace ipsgetters

// A "string" of UTF-8 bytes (a view or a text); always a value.
template <class T, auto... Path>
bool IH_StrPropOfCD(InspectorResult<inspector_string> result, Of, const T& object) {
    const auto& text = ipsgetters::Follow<Path...>(object);
    if (result.Wanted()) result.Construct(AsInspectorString(ipsgetters::BytesOf(text)));
    return true;
}
template <class T, auto First, auto Second>
constexpr auto IH_StrProp2LevelOfCD = &IH_StrPropOfCD<T, First, Second>;
template <class T, auto First, auto Second>
constexpr auto IH_StrProp2LevelOf = &IH_StrPropOfCD<T, First, Second>;

// A "string" of local bytes; always a value.
template <class T, auto Accessor>
bool IH_StrPropOf(InspectorResult<inspector_string> result, Of, const T& object) {
    const std::string& text = ipsgetters::Follow<Accessor>(object);
    if (result.Wanted()) result.Construct(LocalText(text));
    return true;
}

// A "string" of local bytes; no value when the text is empty.
template <class T, auto Accessor>
bool IH_NEStrPropOf(InspectorResult<inspector_string> result, Of, const T& object) {
    const std::string& text = ipsgetters::Follow<Accessor>(object);
    if (text.empty()) return false;
    if (result.Wanted()) result.Construct(LocalText(text));
    return true;
}

// A value of type R made from what the accessors return.
template <class R, class T, auto... Path>
R IH_PropOf(Of, const T& object) {
    return R(ipsgetters::Follow<Path...>(object));
}
template <class R, class T, auto First, auto Second>
constexpr auto IH_Prop2LevelOf = &IH_PropOf<R, T, First, Second>;

// The same for an accessor that may throw NoSuchObject: asked whether a value exists, it still
// runs the accessors.
template <class R, class T, auto... Path>
bool IH_OptPropOf(InspectorResult<R> result, Of, const T& object) {
    R value(ipsgetters::Follow<Path...>(object));
    result.Construct(std::move(value));
    return true;
}

// The cast "string": the accessor's bytes as UTF-8, empty included.
template <class T, auto Accessor>
inspector_string IH_CastString(const T& object) {
    return AsInspectorString(ipsgetters::BytesOf(ipsgetters::Follow<Accessor>(object)));
}
template <class T, auto Accessor>
constexpr auto IH_CastStringCD = &IH_CastString<T, Accessor>;
