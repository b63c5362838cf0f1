// SharedUString<E>: a string whose copies share one heap block, counted through a SharingLink,
// and which is copied on write. Texts of up to 64 units are copied between strings instead.
// SharedUStringBody<E> is its storage: the text body and the link of its sharing group.
//
// Copies may be made and destroyed on several threads at once. A heap text is never written
// after it has been shared, and the decision that a member is the last of its group, which then
// frees the block, is one atomic step of its link (SharingLink::Leave), so exactly one member
// frees it.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingLink.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/UStringBody.h"

#include <cstddef>
#include <cstdint>
#include <utility>

template <class E>
class SharedUStringBody {
public:
    // Empty text, in a group of one.
    SharedUStringBody() = default;
    // Takes `body`'s text over, in a group of one; `body` is left empty.
    explicit SharedUStringBody(UStringBody<E>&& body) noexcept {
        body_.Seize(body);
        body_.MarkShared();
    }
    // A copy of `text`, in storage of max(64, length) units, in a group of one.
    explicit SharedUStringBody(UStringRef<E> text) {
        body_.Reset(text.Encoding(), text.SizeInUnits(), UStringBody<E>::inlineUnits);
        UStringBody<E>::CopyUnits(body_.Get(), text.begin(), text.SizeInUnits());
        body_.MarkShared();
    }
    // Joins `other`'s group and shares its storage; `other` is only read. A short text is
    // copied, so the copy stays alone in a group of one and no count is made for it.
    SharedUStringBody(const SharedUStringBody& other)
        : link_(other.body_.IsInline() ? SharingLink() : other.link_) {
        body_.Share(other.body_);
    }
    // Takes `other`'s membership and storage over; `other` is left empty, in no group.
    SharedUStringBody(SharedUStringBody&& other) noexcept : link_(std::move(other.link_)) {
        body_.Seize(other.body_);
        body_.MarkShared();
    }
    SharedUStringBody& operator=(const SharedUStringBody& other) {
        Link(other);
        return *this;
    }
    // Leaves for good: no new group is needed, so nothing is allocated.
    ~SharedUStringBody() { body_.LeaveShared(link_.LeaveForGood()); }

    const UStringBody<E>& Body() const noexcept { return body_; }

    // Leaves the group and holds a copy of `text` (which may be a view of this string), alone in
    // a new group.
    void Assign(UStringRef<E> text) {
        UStringBody<E> fresh(text.Encoding(), text.SizeInUnits(), UStringBody<E>::inlineUnits);
        UStringBody<E>::CopyUnits(fresh.Get(), text.begin(), text.SizeInUnits());
        Adopt(fresh);
    }

    // Leaves the group and takes `fresh`'s text over, alone in a new group. A heap text is kept
    // flagged shared from now on, so that later copies never write to this body.
    void Adopt(UStringBody<E>& fresh) {
        Leave();
        body_.Seize(fresh);
        body_.MarkShared();
    }

private:
    // The last member of the group frees the block; any other only forgets it. When leaving fails
    // the string is unchanged.
    void Leave() { body_.LeaveShared(link_.Leave()); }

    void Link(const SharedUStringBody& other) {
        if (&other == this) return;
        Leave();
        body_.Share(other.body_);
        // A short text was copied: this body keeps its own group of one.
        if (!other.body_.IsInline()) link_ = other.link_;
    }

    UStringBody<E> body_;
    SharingLink link_;
};

template <class E>
class SharedUString {
public:
    using Unit = typename E::Unit;

    SharedUString() = default;
    SharedUString(const SharedUString&) = default;
    // Takes `other`'s text over without touching the count of its group; `other` is left empty.
    SharedUString(SharedUString&& other) noexcept = default;
    SharedUString& operator=(const SharedUString&) = default;
    // A copy of `text` in storage of max(64, length) units.
    explicit SharedUString(UStringRef<E> text) : storage_(text) {}
    // Takes `text` over with its capacity; the source string is empty afterwards.
    explicit SharedUString(AutoUString<E> text) : storage_(text.Release()) {}

    SharedUString& operator=(UStringRef<E> text) {
        storage_.Assign(text);
        return *this;
    }
    SharedUString& operator=(AutoUString<E> text) {
        UStringBody<E> body = text.Release();
        storage_.Adopt(body);
        return *this;
    }

    // Appends `text` (which may be a view of this string) into new storage, leaving the text
    // that other members of the group see untouched.
    SharedUString& operator+=(UStringRef<E> text) {
        if (text.IsEmpty()) return *this;
        UStringBody<E> grown = storage_.Body().Extended(text);
        storage_.Adopt(grown);
        return *this;
    }

    const Unit* begin() const noexcept { return storage_.Body().begin(); }
    const Unit* end() const noexcept { return storage_.Body().end(); }
    std::size_t SizeInUnits() const noexcept { return storage_.Body().SizeInUnits(); }
    bool IsEmpty() const noexcept { return begin() == end(); }
    std::uint32_t CapacityInUnits() const noexcept { return storage_.Body().CapacityInUnits(); }
    const E& Encoding() const noexcept { return storage_.Body().Encoding(); }
    UStringRef<E> Ref() const noexcept { return storage_.Body().Ref(); }
    operator UStringRef<E>() const noexcept { return Ref(); }

private:
    SharedUStringBody<E> storage_;
};
