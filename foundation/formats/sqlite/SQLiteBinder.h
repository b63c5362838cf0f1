// Typed conversions between the system's value types and SQL parameters and columns:
//
//     bind(stmt, 1, U8("name"));            // parameter 1 (from 1)
//     auto when = column<Instant>(stmt, 0); // column 0 (from 0)
//
// bind<T> and column<T> go through Binder<T>. The foundation's types have Binder
// specialisations below:
//
//   T                        bound as                            read back
//   UStringRef<UTF8>         text, copied; a view with no        the column's text up to its NUL;
//                            storage binds the empty text        NULL gives the empty view
//   ConstData                text (not blob), copied             -
//   bool                     integer 1 or 0                      integer != 0
//   int, unsigned char,      64-bit integer                      64-bit integer; outside the
//   unsigned short,                                              type's range throws
//   std::uint32_t                                                std::out_of_range
//   64-bit integers          64-bit integer, the same 64 bits    the same 64 bits
//   Instant                  whole seconds since 1970            seconds; one no Instant can hold
//                            (rounded toward zero)               throws std::out_of_range
//   ManyVersion              blob: part count up to the last     the same; a malformed blob
//                            non-zero part (1 byte), the parts   throws NoMoreData or
//                            (4 bytes each, little-endian)       RequiredValueWouldOverflow
//
// Other subsystems add their types by specialising Binder<T>, or by specialising the function
// templates detail::Bind<T> and detail::Column<T>, which the unspecialised Binder calls. Binding
// failures throw Error; reading never checks the statement (see SQLiteStatement.h).
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/versions/ManyVersion.h"

#include <sqlite3.h>

#include <cstdint>

namespace SQLite {

namespace detail {

// A type's conversion written as a pair of function templates; specialise both for the type.
template <class T>
void Bind(sqlite3_stmt* stmt, int index, const T& value);
template <class T>
T Column(sqlite3_stmt* stmt, int index);

// Integers as SQLite's 64-bit integers; narrower types are range-checked when read.
template <class T>
struct IntegerBinder {
    static void Bind(sqlite3_stmt* stmt, int index, T value);
    static T Column(sqlite3_stmt* stmt, int index);
};

} // namespace detail

template <class T>
struct Binder {
    static void Bind(sqlite3_stmt* stmt, int index, const T& value) {
        detail::Bind<T>(stmt, index, value);
    }
    static T Column(sqlite3_stmt* stmt, int index) { return detail::Column<T>(stmt, index); }
};

template <>
struct Binder<UStringRef<UTF8>> {
    static void Bind(sqlite3_stmt* stmt, int index, const UStringRef<UTF8>& value);
    // Valid until the next step, reset or finalisation.
    static UStringRef<UTF8> Column(sqlite3_stmt* stmt, int index);
};

template <>
struct Binder<ConstData> {
    static void Bind(sqlite3_stmt* stmt, int index, ConstData value);
};

template <>
struct Binder<bool> {
    static void Bind(sqlite3_stmt* stmt, int index, bool value);
    static bool Column(sqlite3_stmt* stmt, int index);
};

template <>
struct Binder<int> : detail::IntegerBinder<int> {};
template <>
struct Binder<unsigned char> : detail::IntegerBinder<unsigned char> {};
template <>
struct Binder<unsigned short> : detail::IntegerBinder<unsigned short> {};
template <>
struct Binder<unsigned int> : detail::IntegerBinder<unsigned int> {};
template <>
struct Binder<long> : detail::IntegerBinder<long> {};
template <>
struct Binder<unsigned long> : detail::IntegerBinder<unsigned long> {};
template <>
struct Binder<long long> : detail::IntegerBinder<long long> {};
template <>
struct Binder<unsigned long long> : detail::IntegerBinder<unsigned long long> {};

template <>
struct Binder<Instant> {
    static void Bind(sqlite3_stmt* stmt, int index, Instant value);
    static Instant Column(sqlite3_stmt* stmt, int index);
};

template <>
struct Binder<ManyVersion> {
    static void Bind(sqlite3_stmt* stmt, int index, const ManyVersion& value);
    static ManyVersion Column(sqlite3_stmt* stmt, int index);
};

// Binds `value` to parameter `index` (from 1).
template <class T>
void bind(sqlite3_stmt* stmt, int index, const T& value) {
    Binder<T>::Bind(stmt, index, value);
}

// Reads column `index` (from 0) of the current row as a T.
template <class T>
T column(sqlite3_stmt* stmt, int index) {
    return Binder<T>::Column(stmt, index);
}

} // namespace SQLite
