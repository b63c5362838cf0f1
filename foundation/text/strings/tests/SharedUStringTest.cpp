// SharedUString: long texts are shared between copies, short ones copied; appends copy on write;
// copies destroyed on two threads at once free the shared block exactly once.
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/strings/tests/TextTestSupport.h"
#include "testing/AddressSanitizer.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <string>
#include <thread>

#if ZEL_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

SharedUString<UTF8> Make(const std::string& text) {
    return SharedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(text));
}

} // namespace

TEST(SharedUString, CopiesShareALongTextAndCopyAShortOne) {
    struct Case {
        std::size_t length;
        bool shared;
    };
    for (const Case& c : {Case{10, false}, Case{64, false}, Case{65, true}, Case{100, true}}) {
        const std::string text(c.length, 's');
        const SharedUString<UTF8> original = Make(text);
        EXPECT_EQ(original.CapacityInUnits(), std::max<std::size_t>(64, c.length));
        const SharedUString<UTF8> constructed(original);
        SharedUString<UTF8> assigned = Make("other");
        assigned = original;
        for (const SharedUString<UTF8>* copy :
             {&constructed, static_cast<const SharedUString<UTF8>*>(&assigned)}) {
            EXPECT_EQ(Text(*copy), text);
            EXPECT_EQ(copy->begin() == original.begin(), c.shared) << c.length;
        }
    }
}

// A move takes the text and the membership over: a long text stays shared with the copies made
// before, which keep it after the moved-to string is gone; the moved-from string is empty and
// usable. Short texts move by copying and leave no group behind.
TEST(SharedUString, MovesTakeTheTextAndItsGroupOver) {
    for (const std::size_t length : {std::size_t{10}, std::size_t{64}, std::size_t{65}}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'm');
        std::optional<SharedUString<UTF8>> source(Make(text));
        const SharedUString<UTF8> before(*source);
        const auto* block = source->begin();
        std::optional<SharedUString<UTF8>> moved(std::move(*source));
        EXPECT_EQ(Text(*moved), text);
        EXPECT_EQ(moved->begin() == block, length > 64);
        EXPECT_TRUE(source->IsEmpty());
        const SharedUString<UTF8> after(*moved);
        moved.reset();
        EXPECT_EQ(Text(before), text);
        EXPECT_EQ(Text(after), text);
        *source = UStringRef<UTF8>(after);
        SharedUString<UTF8> fromEmpty(*source);
        source.reset();
        EXPECT_EQ(Text(fromEmpty), text);
    }
#if ZEL_ADDRESS_SANITIZER
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Short copies of a member of a shared long text's group, and short texts assigned over
// members, leave the group's count right: the long text lives while a member holds it and is
// freed once (AddressSanitizer and LeakSanitizer check both).
TEST(SharedUString, ShortCopiesAndAssignmentsKeepTheGroupOfALongText) {
    const std::string longText(100, 'l');
    std::optional<SharedUString<UTF8>> first(Make(longText));
    std::optional<SharedUString<UTF8>> second(*first);
    SharedUString<UTF8> shortOne = Make("short");
    SharedUString<UTF8> shortCopy(shortOne);
    *second = shortOne; // leaves the long group for a short text
    SharedUString<UTF8> third(*first);
    first.reset();
    EXPECT_EQ(Text(third), longText);
    EXPECT_EQ(Text(*second), "short");
    shortCopy = third; // joins the long group
    third = shortOne;
    EXPECT_EQ(Text(shortCopy), longText);
    EXPECT_EQ(Text(third), "short");
    second.reset();
    EXPECT_EQ(Text(shortOne), "short");
#if ZEL_ADDRESS_SANITIZER
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(SharedUString, AppendCopiesOnWrite) {
    const std::string text(100, 'w');
    SharedUString<UTF8> first = Make(text);
    SharedUString<UTF8> second(first);
    const auto* block = first.begin();
    second += U8("!");
    EXPECT_EQ(Text(second), text + "!");
    EXPECT_EQ(Text(first), text);
    EXPECT_EQ(first.begin(), block) << "the other member's storage never changes";
    EXPECT_EQ(second.CapacityInUnits(), 200u);

    first += first;
    EXPECT_EQ(Text(first), text + text);
    Testing::AssignToItself(second);
    EXPECT_EQ(Text(second), text + "!") << "self-assignment keeps the text";
}

TEST(SharedUString, TakesAnAutoUStringOver) {
    AutoUString<UTF8> source = MakeUString(EncodingCast<UStringRef<UTF8>>(std::string(100, 'a')));
    source += U8("b");
    const auto* block = source.begin();
    SharedUString<UTF8> constructed(source);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(constructed.begin(), block);
    EXPECT_EQ(constructed.CapacityInUnits(), 200u);

    SharedUString<UTF8> copy(constructed);
    AutoUString<UTF8> replacement = MakeUString(U8("short"));
    constructed = replacement;
    EXPECT_TRUE(replacement.IsEmpty());
    EXPECT_EQ(Text(constructed), "short");
    EXPECT_EQ(Text(copy), std::string(100, 'a') + "b");

    copy = UStringRef<UTF8>(copy.begin() + 95, copy.end());
    EXPECT_EQ(Text(copy), "aaaaab");
}

// Two members of one group leave at the same moment, round after round: exactly one of them must
// free the block each time, or LeakSanitizer (or AddressSanitizer, for a double free) reports it.
TEST(SharedUString, CopiesLeavingOnTwoThreadsAtOnceFreeTheTextOnce) {
    const std::string text(100, 't');
    constexpr int rounds = 3000;
    std::optional<SharedUString<UTF8>> copies[2];
    std::barrier step(3);
    bool intact[2] = {true, true};
    auto leave = [&](int k) {
        for (int round = 0; round < rounds; ++round) {
            step.arrive_and_wait();
            if (Text(*copies[k]) != text) intact[k] = false;
            copies[k].reset();
            step.arrive_and_wait();
        }
    };
    std::thread one(leave, 0);
    std::thread two(leave, 1);
    for (int round = 0; round < rounds; ++round) {
        SharedUString<UTF8> original = Make(text);
        copies[0].emplace(original);
        copies[1].emplace(original);
        original = SharedUString<UTF8>();
        step.arrive_and_wait();
        step.arrive_and_wait();
    }
    one.join();
    two.join();
    EXPECT_TRUE(intact[0] && intact[1]);
#if ZEL_ADDRESS_SANITIZER
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
