// JSONSerialize: program values stored as JSON and read back through one overloaded operation
// with two directions. Writing takes a JSONWriter and a value; reading takes a node of a JSON
// tree and the variable to fill. Because both have the same shape, a record type writes its
// (de)serialisation once, as a template over the first argument:
//
//     template <class S, class R>
//     void SerializeDownload(S& s, R& download) {
//         BeginObject(s);
//         JSONSerialize(s, "url", download.url);
//         JSONSerialize(s, "size", download.size);
//         EndObject(s);
//     }
//
// instantiated with a JSONWriter it writes the object; with a const SharingPtr<JSONValue> it
// fills the record from one.
//
// Reading never guesses: a node of another kind throws JSONTypeMismatch, a missing member
// NoSuchJSONValue, an integer outside the target type NumeralTooLarge, and text that the target
// type cannot parse throws that type's own error. A variable keeps its old value when reading it
// throws; members read before the failure keep their new values.
//
// JSON forms: bool as true/false; texts, local-text std::string, URL, FileLocation (its UTF-8
// path), ManyVersion (its comma text) and TimeObject (the mail-header time text) as strings;
// integers and Instant (microseconds) as integers; floating-point values as numbers with three
// fraction digits; NullOr as the value or null; std::vector and std::set as
// arrays; JSON trees as themselves.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/formats/json/JSONWriter.h"
#include "foundation/formats/jsonserial/NoSuchJSONValue.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/versions/ManyVersion.h"

#include <concepts>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class FileLocation;
class Instant;
class TimeObject;
class URL;

// ---- Object brackets ---------------------------------------------------------------------------

// The node must be an object (JSONTypeMismatch otherwise), checked before any member is read.
void BeginObject(const SharingPtr<JSONValue>& node);
inline void EndObject(const SharingPtr<JSONValue>&) {}
void BeginObject(JSONWriter& writer);
void EndObject(JSONWriter& writer);

// ---- Integers ----------------------------------------------------------------------------------

// The integer types stored as JSON integers: those whose every value a signed 64-bit integer
// holds (so not unsigned 64-bit, whose upper half would be written negative).
template <class T>
concept JSONStorableInteger = std::integral<T> && !std::same_as<T, bool> &&
                              (std::is_signed_v<T> || sizeof(T) < sizeof(long long));

template <JSONStorableInteger T>
void JSONSaveInteger(JSONWriter& writer, T value) {
    writer.WriteInteger(static_cast<long long>(value));
}

// The node must be a (signed) JSON integer: an unsigned-integer or float node is a
// JSONTypeMismatch. A value outside T's range throws NumeralTooLarge and leaves `to` unchanged.
template <JSONStorableInteger T>
void JSONLoadInteger(const SharingPtr<JSONValue>& node, T& to) {
    const long long value = Get<JSONInteger>(node).Value();
    // T's limits are exact as long long values, whatever T is (char types included).
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        throw NumeralTooLarge();
    to = static_cast<T>(value);
}

template <JSONStorableInteger T>
void JSONSerialize(JSONWriter& writer, T value) {
    JSONSaveInteger(writer, value);
}
template <JSONStorableInteger T>
void JSONSerialize(const SharingPtr<JSONValue>& node, T& to) {
    JSONLoadInteger(node, to);
}

// ---- Basic types -------------------------------------------------------------------------------

// Only a bool itself: a pointer or a number is not silently written as one.
template <std::same_as<bool> T>
void JSONSerialize(JSONWriter& writer, T value) {
    writer.WriteBool(value);
}
void JSONSerialize(const SharingPtr<JSONValue>& node, bool& to);

// A finite value with a resolution of 0.001: three fraction digits in standard notation ("2.500",
// "1.235", "1.000", so that a whole number is not read back as an integer), scientific notation
// where standard notation cannot hold it. Infinities, NaNs and values beyond the double range
// throw JSONNumberNotFinite, writing nothing.
void JSONSaveFloatingPoint(JSONWriter& writer, long double value);
template <std::floating_point T>
void JSONSerialize(JSONWriter& writer, T value) {
    JSONSaveFloatingPoint(writer, value);
}

// UTF-8 texts: UStringRef, AutoUString, CopiedUString and SharedUString. A text read is a copy
// of the node's (for a SharedUString in a new, unshared body).
void JSONSerialize(JSONWriter& writer, const UStringRef<UTF8>& text);
void JSONSerialize(JSONWriter& writer, const AutoUString<UTF8>& text);
void JSONSerialize(JSONWriter& writer, const SharedUString<UTF8>& text);
void JSONSerialize(const SharingPtr<JSONValue>& node, AutoUString<UTF8>& to);
void JSONSerialize(const SharingPtr<JSONValue>& node, SharedUString<UTF8>& to);

// A std::string holds text in the local 8-bit code page: it is written transcoded to UTF-8, and
// read transcoded back, ending at the first NUL. Transcoding errors pass through.
void JSONSerialize(JSONWriter& writer, const std::string& localText);
void JSONSerialize(const SharingPtr<JSONValue>& node, std::string& to);

// The URL's text.
void JSONSerialize(JSONWriter& writer, const URL& url);
void JSONSerialize(const SharingPtr<JSONValue>& node, URL& to);

// The location's UTF-8 path.
void JSONSerialize(JSONWriter& writer, const FileLocation& location);
void JSONSerialize(const SharingPtr<JSONValue>& node, FileLocation& to);

// The comma text of the version ("1,2,3"), read back with TextToManyVersion.
void JSONSerialize(JSONWriter& writer, const ManyVersionOfSize<128>& version);
void JSONSerialize(const SharingPtr<JSONValue>& node, ManyVersionOfSize<128>& to);

// The mail-header text of the time ("Fri, 03 Jan 2003 10:20:30 -0500"), read back with
// TextToTime; a text without a zone throws its NoTimeZone.
void JSONSerialize(JSONWriter& writer, const TimeObject& time);
void JSONSerialize(const SharingPtr<JSONValue>& node, TimeObject& to);

// The signed 64-bit microsecond count, as an integer.
void JSONSerialize(JSONWriter& writer, Instant at);
void JSONSerialize(const SharingPtr<JSONValue>& node, Instant& to);

// Fixed-capacity ASCII text (as the time texts come); written only.
template <std::uint32_t N>
void JSONSerialize(JSONWriter& writer, const USAsciiStringOfCapacity<N>& text) {
    const ConstData bytes = text.Bytes();
    writer.WriteString(UStringRef<UTF8>(bytes.begin(), bytes.end()));
}

// ---- JSON trees --------------------------------------------------------------------------------

// Writes the tree: strings, integers, unsigned integers, booleans and null with the writer's
// operations of those kinds, floats as JSONSaveFloatingPoint writes them, objects with their
// members in byte order of the keys, arrays in order. The walk keeps its work on the heap, so a
// tree of any depth is written. A handle without a node, at the root or inside, throws
// UnknownJSONType; a non-finite float throws JSONNumberNotFinite.
void JSONSerialize(JSONWriter& writer, const SharingPtr<JSONValue>& tree);
void JSONSerialize(JSONWriter& writer, const JSONObject& object);
void JSONSerialize(JSONWriter& writer, const JSONArray& array);
// Reading a tree takes the handle itself; the node is shared, not copied.
inline void JSONSerialize(const SharingPtr<JSONValue>& node, SharingPtr<JSONValue>& to) {
    to = node;
}
// The tree as one compact JSON document.
AutoUString<UTF8> JSONSerialize(const SharingPtr<JSONValue>& tree);

// ---- Optional values and containers ------------------------------------------------------------

// A null node empties the NullOr; any other node is read as a T into it. Written as null or as
// the value.
template <class T>
void JSONSerialize(const SharingPtr<JSONValue>& node, NullOr<T>& to) {
    if (node && node->IsNull()) {
        to.Clear();
        return;
    }
    T value{};
    JSONSerialize(node, value);
    to = NullOr<T>(std::move(value));
}
template <class T>
void JSONSerialize(JSONWriter& writer, const NullOr<T>& from) {
    if (!from) {
        writer.WriteNull();
        return;
    }
    JSONSerialize(writer, *from);
}

// The node must be an array (JSONTypeMismatch otherwise). Its elements, in order, are read into
// fresh values and added at the end of the container; elements already there stay. The elements
// are all read before the first is added, so a failure leaves the container as it was.
template <class C>
void JSONLoadContainer(const SharingPtr<JSONValue>& node, C& to) {
    const JSONArray& array = Get<JSONArray>(node);
    std::vector<typename C::value_type> fresh;
    fresh.reserve(array.size());
    for (const SharingPtr<JSONValue>& element : array) {
        typename C::value_type value{};
        JSONSerialize(element, value);
        fresh.push_back(std::move(value));
    }
    for (auto&& value : fresh)
        to.insert(to.end(), std::move(value));
}

// The elements as an array, in the container's order.
template <class C>
void JSONSaveContainer(JSONWriter& writer, const C& from) {
    writer.BeginArray();
    for (const auto& element : from)
        JSONSerialize(writer, element);
    writer.EndArray();
}

template <class T, class A>
void JSONSerialize(const SharingPtr<JSONValue>& node, std::vector<T, A>& to) {
    JSONLoadContainer(node, to);
}
template <class T, class Compare, class A>
void JSONSerialize(const SharingPtr<JSONValue>& node, std::set<T, Compare, A>& to) {
    JSONLoadContainer(node, to);
}
template <class T, class A>
void JSONSerialize(JSONWriter& writer, const std::vector<T, A>& from) {
    JSONSaveContainer(writer, from);
}
template <class T, class Compare, class A>
void JSONSerialize(JSONWriter& writer, const std::set<T, Compare, A>& from) {
    JSONSaveContainer(writer, from);
}

// ---- Members -----------------------------------------------------------------------------------

// Reads the member with exactly the key's bytes: the node must be an object (JSONTypeMismatch)
// and hold the key (NoSuchJSONValue).
template <class T>
void JSONSerialize(const SharingPtr<JSONValue>& object, const UStringRef<UTF8>& key, T& to) {
    const JSONObject& members = Get<JSONObject>(object);
    const auto member = members.find(key);
    if (member == members.end()) throw NoSuchJSONValue();
    JSONSerialize(member->second, to);
}
// The key's bytes up to its NUL, taken as UTF-8.
template <class T>
void JSONSerialize(const SharingPtr<JSONValue>& object, const char* key, T& to) {
    JSONSerialize(object, EncodingCast<UStringRef<UTF8>>(key), to);
}

// Writes the key, then the value.
template <class T>
void JSONSerialize(JSONWriter& writer, const UStringRef<UTF8>& key, const T& from) {
    writer.AddKey(key);
    JSONSerialize(writer, from);
}
template <class T>
void JSONSerialize(JSONWriter& writer, const char* key, const T& from) {
    JSONSerialize(writer, EncodingCast<UStringRef<UTF8>>(key), from);
}
