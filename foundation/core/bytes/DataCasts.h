// EncodingCast between byte views and text views of 1-byte code units. Both directions reuse the
// same two pointers; nothing is copied or checked. A view of text in a named character set
// carries the set's name, so it is not made from bare bytes here.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"

#include <type_traits>

// Whether T is a UStringRef of 1-byte units whose encoding tag carries no value.
template <class T>
inline constexpr bool isPlainByteTextView = false;
template <class E>
inline constexpr bool
    isPlainByteTextView<UStringRef<E>> = sizeof(typename E::Unit) == 1 && std::is_empty_v<E>;

template <class To, class E>
requires(sizeof(typename E::Unit) == 1 && std::is_same_v<To, ConstData>) ConstData
    EncodingCast(const UStringRef<E>& text) {
    return ConstData(text.begin(), text.SizeInUnits());
}

template <class To>
requires isPlainByteTextView<To> To EncodingCast(ConstData bytes) {
    using Unit = typename To::Unit;
    return To(reinterpret_cast<const Unit*>(bytes.begin()),
              reinterpret_cast<const Unit*>(bytes.end()));
}
