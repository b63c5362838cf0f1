// AutoUString<E>: an owning string with transfer semantics, the type in which every function of
// the system returns new text. Constructing or assigning from another AutoUString, lvalue or
// rvalue, takes the other's text over and leaves the other empty; a const AutoUString cannot be
// copied at all. MakeUString copies a view into a new string.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/UStringBody.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

template <class E>
class AutoUString {
public:
    using Unit = typename E::Unit;
    // As a count: everything up to the end.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    AutoUString() noexcept = default;
    explicit AutoUString(UStringBody<E>&& body) noexcept : body_(std::move(body)) {}

    // Transfer: the source is empty afterwards.
    AutoUString(AutoUString& source) noexcept { body_.Seize(source.body_); }
    AutoUString(AutoUString&& source) noexcept { body_.Seize(source.body_); }
    AutoUString& operator=(AutoUString& source) noexcept {
        body_.Seize(source.body_);
        return *this;
    }
    AutoUString& operator=(AutoUString&& source) noexcept {
        body_.Seize(source.body_);
        return *this;
    }
    // A const string cannot give its text away.
    AutoUString(const AutoUString&) = delete;
    AutoUString& operator=(const AutoUString&) = delete;
    ~AutoUString() = default;

    // The body, by transfer; this string is empty afterwards.
    UStringBody<E> Release() noexcept { return std::move(body_); }

    const Unit* begin() const noexcept { return body_.begin(); }
    const Unit* end() const noexcept { return body_.end(); }
    std::size_t SizeInUnits() const noexcept { return body_.SizeInUnits(); }
    bool IsEmpty() const noexcept { return body_.begin() == body_.end(); }
    std::uint32_t CapacityInUnits() const noexcept { return body_.CapacityInUnits(); }
    const E& Encoding() const noexcept { return body_.Encoding(); }
    // A view of the text, valid until the string changes, moves or dies.
    UStringRef<E> Ref() const noexcept { return body_.Ref(); }
    operator UStringRef<E>() const noexcept { return body_.Ref(); }

    // The unit at `index`; throws std::out_of_range "operator[] range error" past the end.
    Unit operator[](std::size_t index) const {
        if (index >= SizeInUnits()) throw std::out_of_range("operator[] range error");
        return body_.begin()[index];
    }

    // Appends `text`, which may be a view of this string itself. When the storage is too small it
    // grows to at least twice the old length: a heap block of its own is enlarged in place (a
    // large one remapped, not copied), any other storage replaced.
    AutoUString& operator+=(UStringRef<E> text) {
        const std::size_t added = text.SizeInUnits();
        if (added == 0) return *this;
        const std::size_t old = SizeInUnits();
        const Unit* from = text.begin();
        if (old + added > CapacityInUnits()) {
            if (!body_.OwnsBlock()) {
                UStringBody<E> grown = body_.Extended(text);
                body_.Seize(grown);
                return *this;
            }
            if (old + added > std::numeric_limits<std::uint32_t>::max())
                throw std::bad_array_new_length();
            // A view of this text itself moves with the block.
            const bool own = Holds(from);
            const std::size_t offset = own ? static_cast<std::size_t>(from - begin()) : 0;
            body_.Grow(std::max(old + added, 2 * old));
            if (own) from = begin() + offset;
        }
        UStringBody<E>::CopyUnits(body_.Get() + old, from, added);
        body_.SetEnd(body_.begin() + old + added);
        return *this;
    }

    // Appends the units of `text` from `pos` on, at most `count` of them (npos: to the end). A
    // position at or beyond the end of `text` appends nothing.
    AutoUString& append(UStringRef<E> text, std::size_t pos, std::size_t count = npos) {
        const std::size_t size = text.SizeInUnits();
        if (pos >= size) return *this;
        const Unit* first = text.begin() + pos;
        return *this += UStringRef<E>(text.Encoding(), first, first + std::min(count, size - pos));
    }

    // Removes `count` units from `pos` on (npos, or any count reaching past the end: to the end).
    // Nothing happens on an empty string; a position beyond the end throws std::out_of_range
    // "erase first range error".
    void erase(std::size_t pos, std::size_t count = npos) {
        if (IsEmpty()) return;
        const std::size_t size = SizeInUnits();
        if (pos > size) throw std::out_of_range("erase first range error");
        const std::size_t last = count >= size - pos ? size : pos + count;
        erase(begin() + pos, begin() + last);
    }

    // Removes the units from `first` up to `last`, both pointers into this text (begin .. end).
    // Throws std::out_of_range "erase start pointer error", "erase end pointer error" or "erase
    // pointer overlap error" for pointers outside the text or in the wrong order. Nothing happens
    // on an empty string.
    void erase(const Unit* first, const Unit* last) {
        if (IsEmpty()) return;
        if (!Holds(first)) throw std::out_of_range("erase start pointer error");
        if (!Holds(last)) throw std::out_of_range("erase end pointer error");
        if (last < first) throw std::out_of_range("erase pointer overlap error");
        if (last == end() || first == end()) {
            body_.SetEnd(first);
            return;
        }
        if (first == last) return;
        const std::size_t tail = static_cast<std::size_t>(end() - last);
        Unit* to = body_.Get() + (first - begin());
        UStringBody<E>::CopyUnits(to, last, tail);
        body_.SetEnd(to + tail);
    }

protected:
    UStringBody<E> body_;

private:
    // Whether `p` lies within begin .. end; the comparison is defined for any pointer.
    bool Holds(const Unit* p) const noexcept {
        const std::less<const Unit*> below;
        return !below(p, begin()) && !below(end(), p);
    }
};

// A new string holding a copy of `text` (and its tag), in storage of exactly max(64, length)
// units. An inverted view gives the empty string.
template <class E>
AutoUString<E> MakeUString(UStringRef<E> text) {
    UStringBody<E> body(text.Encoding(), text.SizeInUnits(), UStringBody<E>::inlineUnits);
    UStringBody<E>::CopyUnits(body.Get(), text.begin(), text.SizeInUnits());
    return AutoUString<E>(std::move(body));
}
