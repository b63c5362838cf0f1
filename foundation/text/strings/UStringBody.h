// UStringBody<E>: the storage under every owning string. Texts of up to 64 code units live in an
// array inside the body; longer ones in a heap block of `capacity` units. The body also carries
// the encoding tag value, which travels with the text into every view taken of it.
//
// Invariants: the storage is the inline array exactly when the capacity is 64; begin <= end <=
// begin + capacity. The empty state is begin = end = the inline array, capacity 64, not shared.
// Because begin may point into the body itself, bodies are never copied bitwise: moving one
// takes its text over (Seize) and copies an inline text.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

template <class E>
class SharedUStringBody;

template <class E>
class UStringBody {
public:
    using Unit = typename E::Unit;
    // The number of code units held inside the body.
    static constexpr std::uint32_t inlineUnits = 64;

    UStringBody() noexcept { Defaults(); }
    // A text of `length` units whose content the caller fills, in storage of at least
    // max(64, capacityHint) units.
    UStringBody(const E& tag, std::size_t length, std::size_t capacityHint) : tag_(tag) {
        Defaults();
        Allocate(length, capacityHint);
    }
    UStringBody(UStringBody&& other) noexcept {
        Defaults();
        Seize(other);
    }
    UStringBody& operator=(UStringBody&& other) noexcept {
        Seize(other);
        return *this;
    }
    UStringBody(const UStringBody&) = delete;
    UStringBody& operator=(const UStringBody&) = delete;
    ~UStringBody() { Dispose(); }

    // Replaces the storage by one of max(64, capacityHint, length) units holding `length` units of
    // unspecified content. The new storage is obtained before the old one is released, so on an
    // allocation failure the body keeps its text. A length above the 32-bit capacity throws
    // std::bad_array_new_length; a larger hint is clipped to it.
    void Allocate(std::size_t length, std::size_t capacityHint) {
        constexpr std::size_t largest = std::numeric_limits<std::uint32_t>::max();
        if (length > largest) throw std::bad_array_new_length();
        const std::size_t capacity =
            std::min(std::max({std::size_t{inlineUnits}, capacityHint, length}), largest);
        Unit* block = capacity > inlineUnits ? NewBlock(capacity) : nullptr;
        Dispose();
        if (block) {
            begin_ = block;
            capacity_ = static_cast<std::uint32_t>(capacity);
        }
        end_ = begin_ + length;
    }

    // Takes over `other`'s text and tag; `other` is left empty. An inline text is copied with the
    // unit behind it, so that a terminator kept there moves too.
    void Seize(UStringBody& other) noexcept {
        if (&other == this) return;
        Dispose();
        tag_ = other.tag_;
        if (other.IsInline()) {
            CopyInlineText(other);
            end_ = begin_ + other.SizeInUnits();
        } else {
            begin_ = other.begin_;
            end_ = other.end_;
            capacity_ = other.capacity_;
        }
        other.Defaults();
    }

    // Becomes an independent copy of `other`, with the same tag and capacity.
    void Duplicate(const UStringBody& other) {
        if (&other == this) return;
        Allocate(other.SizeInUnits(), other.capacity_);
        tag_ = other.tag_;
        if (IsInline()) {
            CopyInlineText(other);
        } else {
            CopyUnits(begin_, other.begin_, other.SizeInUnits());
        }
    }

    // Frees the heap block unless it is shared or the text is inline; then the empty state.
    void Dispose() noexcept {
        if (!shared_ && !IsInline()) std::free(begin_);
        Defaults();
    }

    // Whether the text lives in a heap block of this body's own, which Grow may enlarge.
    bool OwnsBlock() const noexcept { return !shared_ && !IsInline(); }
    // Enlarges the own heap block (OwnsBlock) to max(capacity, its capacity) units, keeping the
    // text; the block may move, so views of the text end. A large block is remapped rather than
    // copied, so the text is never held twice while it grows. On an allocation failure the body
    // is unchanged and std::bad_alloc is thrown; a capacity above the 32-bit limit is clipped.
    void Grow(std::size_t capacity) {
        constexpr std::size_t largest = std::numeric_limits<std::uint32_t>::max();
        capacity = std::min(capacity, largest);
        if (capacity <= capacity_) return;
        const std::size_t length = SizeInUnits();
        void* moved = std::realloc(begin_, capacity * sizeof(Unit));
        if (moved == nullptr) throw std::bad_alloc();
        begin_ = static_cast<Unit*>(moved);
        end_ = begin_ + length;
        capacity_ = static_cast<std::uint32_t>(capacity);
    }

    void Reset(const E& tag, std::size_t length, std::size_t capacityHint) {
        Allocate(length, capacityHint);
        tag_ = tag;
    }

    // Moves the end of the text to `p`, which must lie within the storage; throws
    // std::out_of_range "SetEnd out of range" otherwise, leaving the body unchanged.
    void SetEnd(const Unit* p) {
        if (std::less<const Unit*>{}(p, begin_) || std::less<const Unit*>{}(begin_ + capacity_, p))
            throw std::out_of_range("SetEnd out of range");
        end_ = begin_ + (p - begin_);
    }

    // The writable start of the storage, for callers that fill the text themselves.
    Unit* Get() noexcept { return begin_; }
    const Unit* begin() const noexcept { return begin_; }
    const Unit* end() const noexcept { return end_; }
    std::size_t SizeInUnits() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
    std::uint32_t CapacityInUnits() const noexcept { return capacity_; }
    bool IsInline() const noexcept { return begin_ == inline_; }
    bool IsShared() const noexcept { return shared_; }
    const E& Encoding() const noexcept { return tag_; }
    void SetEncoding(const E& tag) { tag_ = tag; }
    UStringRef<E> Ref() const noexcept { return UStringRef<E>(tag_, begin_, end_); }

    // A new body holding this text followed by `text`, with room for at least twice this text's
    // length so that repeated appends take amortised constant time. `text` may point into this
    // body: it is copied before anything is released.
    UStringBody Extended(UStringRef<E> text) const {
        const std::size_t old = SizeInUnits();
        const std::size_t total = old + text.SizeInUnits();
        UStringBody result(tag_, total, std::max(total, 2 * old));
        CopyUnits(result.begin_, begin_, old);
        CopyUnits(result.begin_ + old, text.begin(), text.SizeInUnits());
        return result;
    }

    static void CopyUnits(Unit* to, const Unit* from, std::size_t count) noexcept {
        if (count) std::memmove(to, from, count * sizeof(Unit));
    }

private:
    // A heap block of `capacity` units, freed with std::free (Grow enlarges it with realloc).
    static Unit* NewBlock(std::size_t capacity) {
        if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(Unit))
            throw std::bad_array_new_length();
        void* block = std::malloc(capacity * sizeof(Unit));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<Unit*>(block);
    }

    // Copies an inline text of `other` and the unit behind it (when there is room for one).
    void CopyInlineText(const UStringBody& other) noexcept {
        const std::size_t units = std::min<std::size_t>(other.SizeInUnits() + 1, inlineUnits);
        std::memcpy(inline_, other.inline_, units * sizeof(Unit));
    }

    // The sharing operations belong to the shared string, whose link decides who frees a shared
    // block; a body flagged shared never frees its storage by itself.
    friend class SharedUStringBody<E>;

    // Points at `other`'s heap storage and flags this body shared; an inline text is copied. The
    // owner of `other` keeps it flagged shared, so `other` itself is only read.
    void Share(const UStringBody& other) noexcept {
        if (&other == this) return;
        Dispose();
        tag_ = other.tag_;
        if (other.IsInline()) {
            CopyInlineText(other);
            end_ = begin_ + other.SizeInUnits();
            return;
        }
        begin_ = other.begin_;
        end_ = other.end_;
        capacity_ = other.capacity_;
        shared_ = true;
    }
    void MarkShared() noexcept { shared_ = !IsInline(); }
    // Lets go of a shared text: the last owner frees the heap block, any other only forgets it.
    void LeaveShared(bool lastOwner) noexcept {
        if (lastOwner) shared_ = false;
        if (shared_) Defaults();
        Dispose();
    }
    // The empty state, without freeing anything.
    void Defaults() noexcept {
        begin_ = inline_;
        end_ = inline_;
        capacity_ = inlineUnits;
        shared_ = false;
    }

    Unit* begin_;
    Unit* end_;
    std::uint32_t capacity_;
    bool shared_;
    [[no_unique_address]] E tag_{};
    // Zeroed at construction, so that moving a short text (which copies the unit behind it, where
    // a terminator may stand) never reads indeterminate bytes.
    Unit inline_[inlineUnits]{};
};
