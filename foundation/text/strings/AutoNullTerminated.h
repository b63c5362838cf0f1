// AutoNullTerminated<E>: an owning string, with the transfer semantics of AutoUString, whose
// storage always holds one zero unit directly behind the text (not counted in its length), so
// that begin() can be handed to system and library calls that expect a NUL-terminated string.
// MakeBinaryLocalString makes one from raw bytes for such calls.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/EmbeddedNulError.h"
#include "foundation/text/strings/UStringBody.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

template <class E>
class AutoNullTerminated : private AutoUString<E> {
    using Base = AutoUString<E>;

public:
    using Unit = typename E::Unit;

    // The empty text.
    AutoNullTerminated() noexcept { TerminateEmpty(); }

    // Takes `source` over when its storage has room for the terminator (or already holds it, as
    // `endsWithTerminator` says of the source's last unit); `source` is then empty. Otherwise the
    // text is copied into new storage of max(64, length + 1) units and `source` keeps it. With
    // `endsWithTerminator` set, an empty source throws std::out_of_range "SetEnd out of range".
    AutoNullTerminated(AutoUString<E>& source, bool endsWithTerminator)
        : Base(Terminated(source, endsWithTerminator)) {}
    AutoNullTerminated(AutoUString<E>&& source, bool endsWithTerminator)
        : AutoNullTerminated(source, endsWithTerminator) {}
    // A copy of `text` in new storage of max(64, length + 1) units.
    explicit AutoNullTerminated(UStringRef<E> text) : Base(Copied(text)) {}

    // Transfer: the source holds the empty text afterwards.
    AutoNullTerminated(AutoNullTerminated& source) noexcept : Base() { TakeOver(source); }
    AutoNullTerminated(AutoNullTerminated&& source) noexcept : Base() { TakeOver(source); }
    AutoNullTerminated& operator=(AutoNullTerminated& source) noexcept {
        TakeOver(source);
        return *this;
    }
    AutoNullTerminated& operator=(AutoNullTerminated&& source) noexcept {
        TakeOver(source);
        return *this;
    }
    AutoNullTerminated(const AutoNullTerminated&) = delete;
    AutoNullTerminated& operator=(const AutoNullTerminated&) = delete;
    ~AutoNullTerminated() = default;

    // begin() points at the NUL-terminated text.
    using Base::begin;
    using Base::CapacityInUnits;
    using Base::Encoding;
    using Base::end;
    using Base::IsEmpty;
    using Base::operator[];
    using Base::Ref;
    using Base::SizeInUnits;
    using Base::operator UStringRef<E>;

private:
    static UStringBody<E> Terminated(AutoUString<E>& source, bool endsWithTerminator) {
        const bool hasRoom = source.SizeInUnits() < source.CapacityInUnits();
        if (!endsWithTerminator && !hasRoom) return Copied(source.Ref());
        if (endsWithTerminator && source.IsEmpty()) throw std::out_of_range("SetEnd out of range");
        UStringBody<E> body = source.Release();
        if (endsWithTerminator) body.SetEnd(body.end() - 1);
        // Also with the flag set: a caller's wrong claim must not leave the text unterminated.
        body.Get()[body.SizeInUnits()] = Unit{};
        return body;
    }

    static UStringBody<E> Copied(UStringRef<E> text) {
        const std::size_t length = text.SizeInUnits();
        UStringBody<E> body(text.Encoding(), length + 1, UStringBody<E>::inlineUnits);
        UStringBody<E>::CopyUnits(body.Get(), text.begin(), length);
        body.Get()[length] = Unit{};
        body.SetEnd(body.begin() + length);
        return body;
    }

    void TakeOver(AutoNullTerminated& source) noexcept {
        if (&source == this) return;
        Base::operator=(static_cast<Base&>(source));
        source.TerminateEmpty();
    }

    // The empty state's storage is the inline array, so there is room for the terminator.
    void TerminateEmpty() noexcept { this->body_.Get()[0] = Unit{}; }
};

// The bytes unchanged as a NUL-terminated local 8-bit string, for system calls. Bytes that hold a
// NUL throw EmbeddedNulError: the call would see only the part before it.
inline AutoNullTerminated<Local8Bit> MakeBinaryLocalString(UStringRef<Binary8Bit> bytes) {
    if (std::find(bytes.begin(), bytes.begin() + bytes.SizeInUnits(), Binary8Bit::Unit{0}) !=
        bytes.begin() + bytes.SizeInUnits())
        throw EmbeddedNulError();
    const auto* begin = reinterpret_cast<const char*>(bytes.begin());
    return AutoNullTerminated<Local8Bit>(UStringRef<Local8Bit>(begin, begin + bytes.SizeInUnits()));
}
