// The foundation's typed conversions. Texts are bound with SQLite's 64-bit length, so a view
// longer than SQLite accepts fails with "string or blob too big" instead of being cut or
// misread; multi-part versions are stored in the system's binary encoding of versions.
#include "foundation/formats/sqlite/SQLiteBinder.h"

#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace SQLite {

namespace {

constexpr std::int64_t microsecondsPerSecond = 1000000;

[[noreturn]] void ThrowOutOfRange() {
    throw std::out_of_range("SQLite integer value out of range");
}

// Binds `size` bytes at `start` as text, copied; never SQL NULL.
void BindTextBytes(sqlite3_stmt* stmt, int index, const void* start, std::size_t size) {
    // SQLite binds NULL for a null pointer whatever the length, and an empty view may have no
    // storage, so size 0 gets a real pointer to an empty literal.
    const char* text = size == 0 ? "" : static_cast<const char*>(start);
    ThrowError(sqlite3_bind_text64(stmt, index, text, size, SQLITE_TRANSIENT, SQLITE_UTF8), stmt);
}

// A version in the system's binary encoding of versions (DataSerialize).
std::string EncodeVersion(const ManyVersion& version) {
    std::string bytes;
    StringReceiver collector(bytes);
    DataSerialize(collector, version);
    return bytes;
}

// A NULL column arrives here as an empty range, which lacks even the part count byte, so it is
// treated as malformed and not as an empty version.
ManyVersion DecodeVersion(ConstData bytes) {
    ConstDataReader reader(bytes);
    ManyVersion version;
    DataSerialize(reader, version);
    return version;
}

} // namespace

namespace detail {

// An unsigned 64-bit 18446744073709551615 is stored as -1, so SQL comparisons and ordering see
// values from 2^63 up as negative.
template <class T>
void IntegerBinder<T>::Bind(sqlite3_stmt* stmt, int index, T value) {
    // Unsigned 64-bit values keep their bits.
    bind_int64(stmt, index, static_cast<long long>(value));
}

template <class T>
T IntegerBinder<T>::Column(sqlite3_stmt* stmt, int index) {
    const long long value = column_int64(stmt, index);
    // For unsigned char, 255 passes while 256 and -1 throw; the bare cast would turn 256 into 0.
    // Eight-byte types must skip the test: the unsigned maximum cast to long long is -1, so every
    // value would be rejected.
    if constexpr (sizeof(T) < sizeof(long long)) {
        if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
            value > static_cast<long long>(std::numeric_limits<T>::max()))
            ThrowOutOfRange();
    }
    return static_cast<T>(value);
}

// The member bodies are visible only in this file, so a type newly derived from IntegerBinder
// needs its own line here or it will not link.
template struct IntegerBinder<int>;
template struct IntegerBinder<unsigned char>;
template struct IntegerBinder<unsigned short>;
template struct IntegerBinder<unsigned int>;
template struct IntegerBinder<long>;
template struct IntegerBinder<unsigned long>;
template struct IntegerBinder<long long>;
template struct IntegerBinder<unsigned long long>;

} // namespace detail

void Binder<UStringRef<UTF8>>::Bind(sqlite3_stmt* stmt, int index, const UStringRef<UTF8>& value) {
    BindTextBytes(stmt, index, value.begin(), value.SizeInUnits());
}

UStringRef<UTF8> Binder<UStringRef<UTF8>>::Column(sqlite3_stmt* stmt, int index) {
    const auto* text = reinterpret_cast<const UTF8::Unit*>(column_text(stmt, index));
    // Must come before strlen, which cannot take null. Callers cannot tell NULL from an empty text
    // by the result.
    if (!text) return {};
    return UStringRef<UTF8>(text, text + std::strlen(reinterpret_cast<const char*>(text)));
}

void Binder<ConstData>::Bind(sqlite3_stmt* stmt, int index, ConstData value) {
    BindTextBytes(stmt, index, value.Start(), value.Size());
}

void Binder<bool>::Bind(sqlite3_stmt* stmt, int index, bool value) {
    bind_int(stmt, index, value ? 1 : 0);
}

bool Binder<bool>::Column(sqlite3_stmt* stmt, int index) {
    return column_int(stmt, index) != 0;
}

void Binder<Instant>::Bind(sqlite3_stmt* stmt, int index, Instant value) {
    // The fraction is lost: 1999999 microseconds are stored as 1 and read back as 1000000.
    bind_int64(stmt, index, value.Microseconds() / microsecondsPerSecond);
}

Instant Binder<Instant>::Column(sqlite3_stmt* stmt, int index) {
    const long long seconds = column_int64(stmt, index);
    // The largest whole second whose microseconds fit in 64 bits, 9223372036854. The test precedes
    // the multiplication because signed overflow is undefined.
    constexpr long long limit = std::numeric_limits<std::int64_t>::max() / microsecondsPerSecond;
    if (seconds > limit || seconds < -limit) ThrowOutOfRange();
    return Instant(seconds * microsecondsPerSecond);
}

void Binder<ManyVersion>::Bind(sqlite3_stmt* stmt, int index, const ManyVersion& value) {
    const std::string bytes = EncodeVersion(value);
    // The encoded bytes die when this function returns, before the statement is stepped, so SQLite
    // has to take its own copy.
    bind_blob(stmt, index, ConstData(bytes), SQLITE_TRANSIENT);
}

ManyVersion Binder<ManyVersion>::Column(sqlite3_stmt* stmt, int index) {
    return DecodeVersion(column_blob(stmt, index));
}

} // namespace SQLite
