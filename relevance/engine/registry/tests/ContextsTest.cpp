// The per-thread current objects (inspector context, interrupter, engine context, inspector
// allocator): installed by scopes that restore what they found on every exit, seen only by
// their own thread; and linking the registry only on the engine context's owner thread.
#include "TestVocabulary.h"

#include "foundation/core/stacks/StackAllocator.h"
#include "relevance/engine/contexts/InspectorYieldContext.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/RegistryErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

// Derives from neither InspectorInterrupter nor InspectorYieldContext, so it stands for a context
// that can be installed but neither interrupts nor yields.
struct PlainContext : InspectorContext {};

struct Interruption : std::runtime_error {
    Interruption() : std::runtime_error("interrupted") {}
};

// InspectorInterrupter is a second base, so its subobject has an address of its own; tests that
// compare interrupters cast &outer to const InspectorInterrupter* first.
struct InterruptingContext : InspectorContext, InspectorInterrupter {
    bool TooSoon() const override { return tooSoon; }
    void ThrowInterruptingEvent() const override {
        // Counted before the throw, so calls that end in an Interruption count too. The counter is
        // mutable because the override is const.
        ++asked;
        if (stop) throw Interruption();
    }
    bool tooSoon = false;
    bool stop = true;
    mutable int asked = 0;
};

// Runs `body` on a new thread and waits for it.
void OnOtherThread(const std::function<void()>& body) {
    // The join comes before the return, so a body may capture the caller's locals by reference. An
    // exception that left the body would end the whole process through std::terminate, so bodies
    // must handle expected throws themselves, as with EXPECT_THROW.
    std::thread thread(body);
    thread.join();
}

TEST(InspectorContexts, ANewThreadHasNoContextAndNoInterruptions) {
    OnOtherThread([] {
        EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
        EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
                  &InspectorContextMaintainer::NoInterruptions());
        EXPECT_NO_THROW(Check_For_Inspector_Interruption());
    });
}

TEST(InspectorContexts, NestedScopesRestoreContextAndInterrupterAlsoOnExceptions) {
    // Both contexts are declared outside the scopes that install them, so they outlive every
    // maintainer that points to them.
    InterruptingContext outer;
    PlainContext inner;
    {
        const InspectorContextMaintainer first(&outer);
        EXPECT_EQ(Get_Generic_Inspector_Context(), &outer);
        EXPECT_THROW(Check_For_Inspector_Interruption(), Interruption);
        outer.tooSoon = true;
        EXPECT_NO_THROW(Check_For_Inspector_Interruption());
        // The first check asked once and threw, making the count 1. The second found tooSoon set
        // and returned without asking, so the count is still 1; a 2 would mean that TooSoon was
        // ignored.
        EXPECT_EQ(outer.asked, 1);
        try {
            const InspectorContextMaintainer second(&inner);
            EXPECT_EQ(Get_Generic_Inspector_Context(), &inner);
            // A different context drops the cached interrupter: the plain one cannot interrupt.
            EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
                      &InspectorContextMaintainer::NoInterruptions());
            // Unwinding destroys `second` before the handler is entered, so the checks after the
            // handler see what its destructor restored.
            throw std::runtime_error("leave by exception");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(Get_Generic_Inspector_Context(), &outer);
        EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
                  static_cast<const InspectorInterrupter*>(&outer));
        {
            // The same context again keeps the interrupter.
            const InspectorContextMaintainer same(&outer);
            EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
                      static_cast<const InspectorInterrupter*>(&outer));
        }
    }
    EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
    EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
              &InspectorContextMaintainer::NoInterruptions());
}

TEST(InspectorContexts, EachThreadSeesOnlyItsOwnContext) {
    PlainContext mine, theirs;
    const InspectorContextMaintainer installed(&mine);
    OnOtherThread([&] {
        // Null here although `mine` is installed on the waiting thread: a new thread does not
        // inherit the context of the one that started it.
        EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
        const InspectorContextMaintainer other(&theirs);
        EXPECT_EQ(Get_Generic_Inspector_Context(), &theirs);
    });
    EXPECT_EQ(Get_Generic_Inspector_Context(), &mine);
}

struct YieldingContext : InspectorContext, InspectorYieldContext {};

// The operations below are lambdas without captures, so they report the context they were given
// through these two variables. The test clears both first, because they keep their values beyond a
// single run of it.
const InspectorContext* yieldedWith = nullptr;
const InspectorContext* trickledWith = nullptr;

TEST(InspectorContexts, YieldAndTrickleReachTheCurrentYieldContext) {
    yieldedWith = trickledWith = nullptr;
    // Without a context, with a context of another kind and with empty operations: nothing.
    YieldTimeSlice();
    Trickle();
    PlainContext plain;
    YieldingContext empty;
    // The casts give both elements the same pointer type, which the braced list needs for its
    // element type to be deduced.
    for (const InspectorContext* context : {static_cast<const InspectorContext*>(&plain),
                                            static_cast<const InspectorContext*>(&empty)}) {
        const InspectorContextMaintainer installed(context);
        YieldTimeSlice();
        Trickle();
    }
    YieldingContext yielding;
    yielding.YieldTimeSlice = [](const InspectorContext* c) { yieldedWith = c; };
    yielding.Trickle = [](const InspectorContext* c) { trickledWith = c; };
    const InspectorContextMaintainer installed(&yielding);
    YieldTimeSlice();
    EXPECT_EQ(yieldedWith, &yielding);
    // Still null after the yield, which shows that the two operations are called separately and
    // that yielding does not trickle as well.
    EXPECT_EQ(trickledWith, nullptr);
    Trickle();
    EXPECT_EQ(trickledWith, &yielding);
}

TEST(InspectorContexts, CachesAreClearedWithTheContextInstalled) {
    // Static, so that the callback can name them without a capture.
    static const InspectorContext* seen = nullptr;
    static Instant cutoff;
    CacheRegistrationBlock block(
        [](Instant& until, void*) {
            seen = Get_Generic_Inspector_Context();
            cutoff = until;
        },
        nullptr);
    PlainContext context;
    Clear_Inspector_Caches(&context, true);
    EXPECT_EQ(seen, &context);
    // Passing true hands the callback the largest 64-bit microsecond count, 9223372036854775807,
    // so no entry time can lie beyond the cutoff. Passing false must give a smaller one; the test
    // fixes no exact value for it.
    EXPECT_EQ(cutoff.Microseconds(), std::numeric_limits<std::int64_t>::max());
    // The context was current only while the caches were being cleared; afterwards the thread is
    // back to having none.
    EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
    Clear_Inspector_Caches(&context, false);
    EXPECT_LT(cutoff.Microseconds(), std::numeric_limits<std::int64_t>::max());
}

TEST(EngineContexts, ScopesInstallPerThreadAndFallBackToTheGlobalContext) {
    EngineContext* global = EngineContextMaintainer::TheGlobalEngineContext();
    EXPECT_EQ(EngineContextMaintainer::Current(), global);
    EngineContext first, second;
    {
        const EngineContextMaintainer outer(&first);
        EXPECT_EQ(&GetEngineContext(), &first);
        try {
            const EngineContextMaintainer inner(&second);
            EXPECT_EQ(&GetEngineContext(), &second);
            OnOtherThread([&] {
                // The fallback on the new thread is the global context, not `second`, even though
                // `second` is current on the thread that waits for it.
                EXPECT_EQ(&GetEngineContext(), global);
                const EngineContextMaintainer theirs(&first);
                EXPECT_EQ(&GetEngineContext(), &first);
            });
            throw std::runtime_error("leave by exception");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(&GetEngineContext(), &first);
    }
    EXPECT_EQ(&GetEngineContext(), global);
}

TEST(InspectorAllocators, ProvidersNestAndRestore) {
    StackAllocator<256> a, b;
    EXPECT_THROW(InspectorAllocatorProvider::Current(), NoInspectorAllocator);
    EXPECT_THROW(Allocate_Inspector_Memory(8), NoInspectorAllocator);
    {
        const InspectorAllocatorProvider outer(a);
        try {
            const InspectorAllocatorProvider inner(b);
            EXPECT_EQ(&InspectorAllocatorProvider::Current(), &b);
            // Read before allocating, since the allocation moves the top; the new block must begin
            // exactly at the old one.
            const void* before = b.Top();
            EXPECT_EQ(Allocate_Inspector_Memory(9), before);
            OnOtherThread(
                [] { EXPECT_THROW(InspectorAllocatorProvider::Current(), NoInspectorAllocator); });
            throw std::runtime_error("leave by exception");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(&InspectorAllocatorProvider::Current(), &a);
    }
    EXPECT_THROW(InspectorAllocatorProvider::Current(), NoInspectorAllocator);
}

// Relinking frees the types that evaluations on other threads hold, so only the thread that
// owns the engine context links; the host validates on its main thread before workers start.
TEST(EngineContexts, OnlyTheOwnerThreadLinksTheRegistry) {
    TestVocabulary vocabulary; // owned by this thread
    // Registering types clears the validated flag, so the next GetTypeRegistry has to link.
    // Without pending registrations the worker below would have no link to be refused.
    vocabulary.StandardTypes();
    EngineContext& context = vocabulary.Context();

    OnOtherThread([&] {
        EXPECT_THROW(context.GetTypeRegistry(), TypeRegistryLinkNotAllowed);
        // Refused for the same reason: setting a blacklist relinks the registry.
        EXPECT_THROW(context.SetInspectorBlacklist(U8("x"), nullptr), TypeRegistryLinkNotAllowed);
    });
    // Reads the flag through the accessor that does not link; GetTypeRegistry on this thread would
    // validate first and hide whether the refused calls had left the registry unlinked.
    EXPECT_FALSE(context.GetUnvalidatedTypeRegistry().IsValidated());

    TypeRegistry& registry = context.GetTypeRegistry(); // the main thread validates
    // Taken after the link, so it is the generation that `integer` belongs to; the pointer may be
    // used only while this number stays the same.
    const std::uint64_t generation = registry.Generation();
    const GuardType* integer = registry.MutableLookup(ConstData("integer"));
    OnOtherThread([&] {
        // A worker uses the linked registry as it is: no relink, the same types.
        TypeRegistry& seen = context.GetTypeRegistry();
        EXPECT_EQ(&seen, &registry);
        EXPECT_EQ(seen.MutableLookup(ConstData("integer")), integer);
        // A structured name is not in the type table: its tuple type is created on demand under
        // the cache's mutex. A worker may therefore cause a new type to be made without a relink,
        // and the generation checked next does not move.
        EXPECT_NE(seen.MutableLookup(ConstData("( integer, string )")), nullptr);
        EXPECT_EQ(seen.Generation(), generation);
    });
    EXPECT_EQ(registry.Generation(), generation);
}

} // namespace
