// DataSerialize: the one binary encoding of the values the system stores and reads back (archive
// containers, site files, stored credentials, version blobs). Each type has a writing overload,
// DataSerialize(DataWriter&, value), and a reading one, DataSerialize(DataReader&, target&).
//
// The encoding has no tags, no version and no alignment: a record is its fields in the order its
// own serialiser writes them, and the reader reads the same types in the same order.
//
//   integers               their own width, little-endian, two's complement when signed
//   bool                   1 byte: 1 or 0; any non-zero byte reads as true
//   double                 the IEEE 754 bit pattern as an unsigned 64-bit integer
//   Instant, TimeInterval  microseconds as a signed 64-bit integer
//   TimeObject             its Instant, then the zone offset in seconds (signed 32-bit): 12 bytes
//   DateRecord             day (1 byte), month (1 byte), year (unsigned 32-bit): 6 bytes
//   TimeOfDay              hour, minute, second, 1 byte each
//   Month, DayOfWeek       the enumeration value as 1 byte
//   text, std::string, URL the byte length (unsigned 32-bit), then the bytes; no terminator, and
//                          the name of a named character set is not written
//   multi-part version     the count k of parts up to the last non-zero one (1 byte, at most
//                          128), then k parts as unsigned 32-bit integers
//
// Readers throw NoMoreData (or the reader's own error) when the input ends early, and
// RequiredValueWouldOverflow for a length or count that the target cannot hold. A declared length
// is never trusted: text is read in steps that grow with the bytes actually delivered, so a
// corrupt length costs memory in proportion to the input, not to the length. A reader that throws
// may have assigned the fields read before the failure; callers discard such a target.
#pragma once

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/DayOfWeek.h"
#include "foundation/core/time/Month.h"
#include "foundation/formats/serialise/LittleEndian.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/versions/ConstManyVersionRef.h"
#include "foundation/text/versions/ManyVersion.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

class DateRecord;
class Instant;
class TimeInterval;
class TimeObject;
class TimeOfDay;
class URL;

// Integers of every width.
template <SerialInteger T>
void DataSerialize(DataWriter& out, T value) {
    out << LittleEndian<sizeof(T)>(value);
}
template <SerialInteger T>
void DataSerialize(DataReader& in, T& value) {
    in >> LittleEndian<sizeof(T)>(value);
}

void DataSerialize(DataWriter& out, bool value);
void DataSerialize(DataReader& in, bool& value);
// A pointer would otherwise be written as a bool.
template <class T>
void DataSerialize(DataWriter& out, const T* value) = delete;

void DataSerialize(DataWriter& out, double value);
void DataSerialize(DataReader& in, double& value);

// An enumeration as one byte. Writing a value above 255 throws RequiredValueWouldOverflow;
// reading does not check that the byte names an enumerator.
template <class E>
requires std::is_enum_v<E>
void DataSerializeEnum(DataWriter& out, E value) {
    // Through long long: an unsigned value beyond its range turns negative, out of range too.
    const auto number = static_cast<long long>(value);
    if (!std::in_range<std::uint8_t>(number)) throw RequiredValueWouldOverflow();
    DataSerialize(out, static_cast<std::uint8_t>(number));
}
template <class E>
requires std::is_enum_v<E>
void DataSerializeEnum(DataReader& in, E& value) {
    std::uint8_t number = 0;
    DataSerialize(in, number);
    value = static_cast<E>(number);
}

void DataSerialize(DataWriter& out, Month month);
void DataSerialize(DataReader& in, Month& month);
void DataSerialize(DataWriter& out, DayOfWeek day);
void DataSerialize(DataReader& in, DayOfWeek& day);

void DataSerialize(DataWriter& out, Instant at);
void DataSerialize(DataReader& in, Instant& at);
void DataSerialize(DataWriter& out, TimeInterval interval);
void DataSerialize(DataReader& in, TimeInterval& interval);
// Written as the moment it denotes and its zone's offset; read back as that moment shown in a zone
// of that offset.
void DataSerialize(DataWriter& out, const TimeObject& time);
void DataSerialize(DataReader& in, TimeObject& time);
void DataSerialize(DataWriter& out, const DateRecord& date);
void DataSerialize(DataReader& in, DateRecord& date);
void DataSerialize(DataWriter& out, const TimeOfDay& time);
void DataSerialize(DataReader& in, TimeOfDay& time);

// Text in any encoding of one-byte units (UTF8, Local8Bit, IANANamedTextEncoding, USAscii,
// Latin1, Binary8Bit). A text of 4294967295 bytes or more throws RequiredValueWouldOverflow and
// writes nothing.
template <class E>
concept SerialTextEncoding = sizeof(typename E::Unit) == 1;

// The length and the bytes of a text of `length` bytes at `start`.
void DataSerializeBytes(DataWriter& out, const void* start, std::size_t length);

template <SerialTextEncoding E>
void DataSerialize(DataWriter& out, const UStringRef<E>& text) {
    DataSerializeBytes(out, text.begin(), text.SizeInUnits());
}
template <SerialTextEncoding E>
void DataSerialize(DataWriter& out, const AutoUString<E>& text) {
    DataSerialize(out, text.Ref());
}
// Reads a text into `text` (a CopiedUString too), which keeps its encoding tag: a named character
// set keeps its name. A length of 4294967295 throws RequiredValueWouldOverflow. The target is
// unchanged when reading fails.
template <SerialTextEncoding E>
void DataSerialize(DataReader& in, AutoUString<E>& text);

// Any bytes. A string of more than 4294967295 bytes throws RequiredValueWouldOverflow and writes
// nothing. The target is unchanged when reading fails.
void DataSerialize(DataWriter& out, const std::string& bytes);
void DataSerialize(DataReader& in, std::string& bytes);

// The URL's text, as UTF-8 text.
void DataSerialize(DataWriter& out, const URL& url);
void DataSerialize(DataReader& in, URL& url);

// Trailing zero parts are not written; a view with more than 128 parts up to its last non-zero
// one throws RequiredValueWouldOverflow and writes nothing. Reading a count above 128 throws
// RequiredValueWouldOverflow; the parts after the k read are set to 0.
void DataSerialize(DataWriter& out, ConstManyVersionRef version);
void DataSerialize(DataReader& in, ManyVersionOfSize<128>& version);
