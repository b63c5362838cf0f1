// The registration interface: block sizes, what each registration puts in its accessor, the
// lists the records join and leave, and the accessors' handling of NoSuchObject.
#include "TestVocabulary.h"

#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/InspectorFamilyMark.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/registry/RegistrationRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Marks of this test program's own, one of them twice, made as the build makes them.
const InspectorFamilyMark secondMark("test_family_second");
const InspectorFamilyMark firstMark("test_family_first");
const InspectorFamilyMark firstAgain("test_family_first");

TEST(InspectorFamilyMarks, EachMarkedFamilyIsListedOnceAndTheMissingOnesNamed) {
    // The list covers the marks of the whole program, so the test checks its order and the counts
    // of its own names, not its full content.
    const std::vector<std::string> linked = LinkedInspectorFamilies();
    EXPECT_TRUE(std::is_sorted(linked.begin(), linked.end()));
    // Two marks carry this name, so a count of 1 shows that repeated marks are merged.
    EXPECT_EQ(std::count(linked.begin(), linked.end(), "test_family_first"), 1);
    EXPECT_EQ(std::count(linked.begin(), linked.end(), "test_family_second"), 1);
    // The argument is a list separated by commas. The empty item between two commas is not
    // reported, and the missing names keep the order in which they were asked for.
    EXPECT_EQ(MissingInspectorFamilies("test_family_first,,absent,test_family_second,other"),
              (std::vector<std::string>{"absent", "other"}));
    EXPECT_TRUE(MissingInspectorFamilies("").empty());
}

// Records that leave a list in any order, from its start, its middle and its end, and records
// that join it afterwards: a walk sees the records that are in the list, in the order of its
// links, and the count follows.
TEST(RegistrationLists, AWalkSeesTheListedRecordsInListOrder) {
    // Starts as true so that the list can be seen to turn it false when records join.
    std::atomic<bool> validated{true};
    RegistrationList<TypeRegistration> list(validated);
    // A deque, because appending leaves the earlier strings in place and the records are given
    // pointers to their text. Names stay here after their records go, so names[i] always belongs
    // to records[i].
    std::deque<std::string> names;
    std::vector<std::unique_ptr<TypeRegistration>> records;
    // The number in a name is the size before the push, so the first record is "type0" and
    // records[i] carries the number i.
    const auto add = [&] {
        names.push_back("type" + std::to_string(names.size()));
        records.push_back(std::make_unique<TypeRegistration>(names.back().c_str(), 8, nullptr,
                                                             nullptr, nullptr, list));
    };
    const auto walked = [&] {
        std::vector<std::string> seen;
        list.ForEach([&](const TypeRegistration& record) { seen.push_back(record.typeName); });
        return seen;
    };
    // Follows the raw links and gets each record back through DownCast. It must agree with
    // ForEach, whatever way ForEach takes through the list.
    const auto linked = [&] {
        std::vector<std::string> seen;
        for (const ListNode* node = list.First(); node != nullptr; node = node->Next())
            seen.push_back(RegistrationList<TypeRegistration>::DownCast(node)->Object().typeName);
        return seen;
    };
    for (int i = 0; i < 40; ++i)
        add();
    EXPECT_FALSE(validated);
    // The first record and the last go, two neighbours from the middle (17 and 18), one more (5),
    // and 38, which is the last one left once 39 is gone.
    for (const std::size_t gone : {0u, 17u, 39u, 18u, 5u, 38u})
        records[gone].reset();
    // These are records 40 and 41. 40 leaves again at once, so 41 has to follow 37 in the list; 35
    // of the 42 records remain.
    add();
    add();
    records[40].reset();
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i]) expected.push_back(names[i]);
    EXPECT_EQ(walked(), expected);
    EXPECT_EQ(linked(), expected);
    EXPECT_EQ(list.Count(), expected.size());
    // Destroys the records while the list still exists, so each of them has to take itself out.
    records.clear();
    EXPECT_TRUE(walked().empty());
    EXPECT_EQ(list.Count(), 0u);
}

using testvocabulary::Getter;
// A second getter with an address of its own, so that the tests can tell which argument went into
// which slot.
bool OtherGetter(void*, const void*, const void*, void*, const void*) {
    return false;
}
void Construct(void*) {}
void Destruct(const void*) {}
void Function(void*, const void*, const void*) {}
void Function2(void*, const void*, const void*, const void*) {}

// The blocks that the typed layer gives its registration objects are large enough for the
// records of this build, so static initialisation cannot fail for lack of room.
static_assert(sizeof(TypeRegistration) <= TypeRegistrationBlock::size);
static_assert(sizeof(PropertyRegistration) <= PropertyRegistrationBlock::size);
static_assert(sizeof(CastRegistration) <= CastRegistrationBlock::size);
static_assert(sizeof(UnaryOperatorRegistration) <= UnaryOperatorRegistrationBlock::size);
static_assert(sizeof(BinaryOperatorRegistration) <= BinaryOperatorRegistrationBlock::size);

// ... and no larger than their records (and the block's own bookkeeping), so that the thousands
// of static registrations take no more pages than they must.
template <class Block>
constexpr bool FitsItsRecord() {
    // The allowance is twice the strictest fundamental alignment: 32 bytes where that alignment is
    // 16.
    return sizeof(Block) <= sizeof(typename Block::RecordType) + 2 * alignof(std::max_align_t);
}
static_assert(FitsItsRecord<TypeRegistrationBlock>());
static_assert(FitsItsRecord<PropertyRegistrationBlock>());
static_assert(FitsItsRecord<CastRegistrationBlock>());
static_assert(FitsItsRecord<UnaryOperatorRegistrationBlock>());
static_assert(FitsItsRecord<BinaryOperatorRegistrationBlock>());

// One kind of registration: registers `block` with the claimed size, and counts the records
// that the registry's list of that kind holds.
struct BlockCase {
    const char* kind;
    // The exact limit: the test claims one byte less to be refused and exactly this to be
    // accepted.
    unsigned long recordSize;
    std::function<void(TestVocabulary&, unsigned long claimedSize, bool nullBlock)> registerOne;
    // Gets the registry as an argument because the test makes a new vocabulary for each kind.
    std::function<std::uint32_t(TypeRegistry&)> count;
    std::function<bool()> throwsTooSmall; // rethrows the current exception and tells its class
};

// Wraps a registration call in the common signature of registerOne, so one loop can test all six
// cases. The vocabulary parameter is unused, because a registration goes to the engine context
// that is current at the time.
template <class Block, class Register>
std::function<void(TestVocabulary&, unsigned long, bool)> Registering(Register registerFn) {
    return [registerFn](TestVocabulary&, unsigned long size, bool nullBlock) {
        // The blocks outlive the test's vocabulary, whose lists unlink them when it goes.
        static std::deque<Block> blocks;
        // Appending to a deque does not move the earlier blocks, which may still be linked into a
        // list. A real block is made for the refused size too, so that null cannot be the reason
        // for that refusal.
        Block* block = nullBlock ? nullptr : &blocks.emplace_back();
        registerFn(block, size);
    };
}

template <class E>
std::function<bool()> IsA() {
    return [] {
        try {
            // Rethrows the exception being handled, so the function may only be called from within
            // a catch block; with no exception at hand this statement ends the program. The
            // handlers below catch it again, and nothing leaves the function.
            throw;
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    };
}

std::vector<BlockCase> BlockCases() {
    return {
        {"type", sizeof(TypeRegistration),
         Registering<TypeRegistrationBlock>([](TypeRegistrationBlock* b, unsigned long size) {
             Register_Type(b, size, "t", 8, nullptr, nullptr, nullptr);
         }),
         [](TypeRegistry& r) { return r.TypeRegistrations().Count(); },
         IsA<TypeRegistrationBlockTooSmall>()},
        {"property", sizeof(PropertyRegistration),
         Registering<PropertyRegistrationBlock>(
             [](PropertyRegistrationBlock* b, unsigned long size) {
                 // The type named here need not exist: registering only records the names, and
                 // they are resolved when the types are linked.
                 Register_Property(b, size, "p", "ps", "", "", "t", &Getter, nullptr, nullptr);
             }),
         [](TypeRegistry& r) { return r.PropertyRegistrations().Count(); },
         IsA<PropertyRegistrationBlockTooSmall>()},
        {"iterated property", sizeof(PropertyRegistration),
         Registering<PropertyRegistrationBlock>(
             [](PropertyRegistrationBlock* b, unsigned long size) {
                 // Iterated properties use the same record and the same list as plain ones, hence
                 // the same count and the same exception below.
                 Register_Iterated_Property(b, size, "p", "ps", "", "", "t", 8, nullptr, nullptr,
                                            &Getter, &Getter, nullptr, nullptr);
             }),
         [](TypeRegistry& r) { return r.PropertyRegistrations().Count(); },
         IsA<PropertyRegistrationBlockTooSmall>()},
        {"cast", sizeof(CastRegistration),
         Registering<CastRegistrationBlock>([](CastRegistrationBlock* b, unsigned long size) {
             Register_Cast(b, size, "c", "t", "t", &Function, nullptr, nullptr);
         }),
         [](TypeRegistry& r) { return r.CastRegistrations().Count(); },
         IsA<CastRegistrationBlockTooSmall>()},
        {"unary operator", sizeof(UnaryOperatorRegistration),
         Registering<UnaryOperatorRegistrationBlock>(
             [](UnaryOperatorRegistrationBlock* b, unsigned long size) {
                 Register_Unary_Operator(b, size, UnaryOperatorID::minus, "t", "t", &Function,
                                         nullptr, nullptr);
             }),
         [](TypeRegistry& r) { return r.UnaryOperatorRegistrations().Count(); },
         IsA<UnaryOperatorRegistrationBlockTooSmall>()},
        {"binary operator", sizeof(BinaryOperatorRegistration),
         Registering<BinaryOperatorRegistrationBlock>(
             [](BinaryOperatorRegistrationBlock* b, unsigned long size) {
                 Register_Binary_Operator(b, size, BinaryOperatorID::plus, "t", "t", "t",
                                          &Function2, nullptr, nullptr);
             }),
         [](TypeRegistry& r) { return r.BinaryOperatorRegistrations().Count(); },
         IsA<BinaryOperatorRegistrationBlockTooSmall>()},
    };
}

TEST(RegistrationBlocks, ExactSizeIsAcceptedSmallerOrNullBlocksThrowAndLinkNothing) {
    for (const BlockCase& c : BlockCases()) {
        SCOPED_TRACE(c.kind);
        // A new vocabulary for each kind, so that its counts start at zero.
        TestVocabulary vocabulary;
        TypeRegistry& registry = vocabulary.Unvalidated();
        for (bool nullBlock : {false, true}) {
            // Each refusal has one possible reason: the null block comes with ample room, and the
            // real block with one byte too few.
            const unsigned long size = nullBlock ? 4096 : c.recordSize - 1;
            try {
                c.registerOne(vocabulary, size, nullBlock);
                ADD_FAILURE() << "accepted size " << size << (nullBlock ? " (null block)" : "");
            } catch (...) {
                EXPECT_TRUE(c.throwsTooSmall()) << "not the block-too-small exception";
            }
            // A refused registration must not leave a record in the list.
            EXPECT_EQ(c.count(registry), 0u);
        }
        // Together with the refusal of one byte less, this shows that the limit is exactly the
        // size of the record.
        c.registerOne(vocabulary, c.recordSize, false);
        EXPECT_EQ(c.count(registry), 1u);
    }
}

TEST(RegistrationBlocks, ReRegisteringReplacesAndDestroyingUnregisters) {
    TestVocabulary vocabulary;
    TypeRegistry& registry = vocabulary.Unvalidated();
    {
        TypeRegistrationBlock block;
        Register_Type(&block, block.size, "a", 8, nullptr, nullptr, nullptr);
        // The block still holds "a". Registering again lets that record go first, so the count
        // stays at 1 and the block's record is "b".
        Register_Type(&block, block.size, "b", 8, nullptr, nullptr, nullptr);
        EXPECT_EQ(registry.TypeRegistrations().Count(), 1u);
        EXPECT_STREQ(block.GetRecord()->typeName, "b");
    }
    // The block went out of scope still registered: it took its record out of the list.
    EXPECT_EQ(registry.TypeRegistrations().Count(), 0u);
    TypeRegistrationBlock block;
    Unregister_Type(&block); // holds nothing: no effect
    Unregister_Type(nullptr);
    EXPECT_EQ(registry.TypeRegistrations().Count(), 0u);
}

// A list's count follows its records in and out, and is what walking the list counts: blocks
// registered, registered again, unregistered (twice), moved to another context's list and
// destroyed.
TEST(RegistrationLists, CountsFollowTheRecordsInAndOut) {
    TestVocabulary outer;
    // Made with its four blocks at once and not grown, so the blocks stay where they are while
    // they are registered.
    std::deque<PropertyRegistrationBlock> blocks(4);
    const auto add = [&blocks](std::size_t i) {
        Register_Property(&blocks[i], PropertyRegistrationBlock::size, "p", "ps", "", "", "t",
                          &Getter, nullptr, nullptr);
    };
    const auto walked = [](TypeRegistry& registry) {
        std::uint32_t count = 0;
        registry.PropertyRegistrations().ForEach(
            [&count](const PropertyRegistration&) { ++count; });
        return count;
    };
    // Checks the count that the list keeps against the one found by walking it, so that the two
    // cannot drift apart unnoticed.
    const auto expect = [&walked](TypeRegistry& registry, std::uint32_t count) {
        EXPECT_EQ(registry.PropertyRegistrations().Count(), count);
        EXPECT_EQ(walked(registry), count);
    };
    TypeRegistry& registry = outer.Unvalidated();
    add(0);
    add(1);
    add(2);
    expect(registry, 3);
    // Block 1 is still registered, so its record is replaced and the count stays at 3.
    add(1);
    expect(registry, 3);
    Unregister_Property(&blocks[2]);
    expect(registry, 2);
    Unregister_Property(&blocks[2]);
    Unregister_Property(nullptr);
    expect(registry, 2);
    {
        // While this vocabulary exists it provides the current context, so the next two
        // registrations go to its lists. Afterwards it holds blocks 3 and 0, and the outer list
        // keeps only block 1.
        TestVocabulary inner;
        add(3);
        add(0); // leaves the outer list for the inner one
        expect(inner.Unvalidated(), 2);
        expect(registry, 1);
        // Takes the record out just as unregistering does, which leaves block 0 alone in the inner
        // list.
        blocks[3].Release();
        expect(inner.Unvalidated(), 1);
    }
    // The inner list went with its vocabulary and let its records go.
    expect(registry, 1);
    // The outer context is current again. Block 0, let go by the inner list, can be registered
    // anew, and the outer count goes from 1 to 2.
    add(0);
    expect(registry, 2);
    // Destroys the blocks while the registry still exists; the two that are registered leave its
    // list by themselves.
    blocks.clear();
    expect(registry, 0);
}

TEST(RegistrationBlocks, RegistrationsGoToTheCurrentEngineContext) {
    TypeRegistry& global =
        EngineContextMaintainer::TheGlobalEngineContext()->GetUnvalidatedTypeRegistry();
    // The global registry may already hold registrations of the program, so only a change of this
    // number would matter.
    const std::uint32_t before = global.TypeRegistrations().Count();
    TestVocabulary vocabulary;
    vocabulary.Type("local", 8);
    EXPECT_EQ(vocabulary.Unvalidated().TypeRegistrations().Count(), 1u);
    EXPECT_EQ(global.TypeRegistrations().Count(), before);
}

TEST(RegistrationAccessors, EachFormFillsItsSlots) {
    TestVocabulary vocabulary;
    const int data = 0;
    const PropertyAccessor& plain =
        vocabulary.Property("p", "ps", "", "", "t", &Getter, &data).GetRecord()->accessor;
    EXPECT_EQ(plain.getters[PropertyAccessor::relativeFirst], &Getter);
    // The slots other than relativeFirst, which is slot 2: the plain form fills that one alone.
    for (std::uint32_t slot : {0u, 1u, 3u, 4u, 5u})
        EXPECT_EQ(plain.getters[slot], nullptr) << slot;
    // The state size is 1, not 0, although a plain property is given no state.
    EXPECT_EQ(plain.stateSize, 1u);
    EXPECT_EQ(plain.constructor, &PropertyAccessor::NoConstructor);
    EXPECT_EQ(plain.destructor, &PropertyAccessor::NoDestructor);
    EXPECT_EQ(plain.userData, &data);
    EXPECT_FALSE(plain.iterated);

    PropertyRegistrationBlock iteratedBlock;
    // This form takes a getter for the first value and one for the next. They go into the two
    // relative slots, and the initial and final ones stay null.
    Register_Iterated_Property(&iteratedBlock, iteratedBlock.size, "i", "is", "", "", "t", 24,
                               nullptr, nullptr, &Getter, &OtherGetter, nullptr, nullptr);
    const PropertyAccessor& iterated = iteratedBlock.GetRecord()->accessor;
    EXPECT_EQ(iterated.getters[PropertyAccessor::relativeFirst], &Getter);
    EXPECT_EQ(iterated.getters[PropertyAccessor::relativeNext], &OtherGetter);
    EXPECT_EQ(iterated.getters[PropertyAccessor::initialFirst], nullptr);
    EXPECT_EQ(iterated.getters[PropertyAccessor::finalNext], nullptr);
    EXPECT_EQ(iterated.stateSize, 24u);
    // The registration above passed null for the constructor and the destructor. The accessor gets
    // these functions instead, as a plain property does.
    EXPECT_EQ(iterated.constructor, &PropertyAccessor::NoConstructor);
    EXPECT_EQ(iterated.destructor, &PropertyAccessor::NoDestructor);
    EXPECT_TRUE(iterated.iterated);

    PropertyRegistrationBlock aggregateBlock;
    Register_Aggregate_Property(&aggregateBlock, aggregateBlock.size, "a", "as", "", "x", "t", 16,
                                &Construct, &Destruct, &Getter, nullptr, &OtherGetter, &Getter,
                                nullptr, &OtherGetter, nullptr, nullptr);
    const PropertyAccessor& aggregate = aggregateBlock.GetRecord()->accessor;
    // The slots follow the order of the arguments. The nulls in slots 1 and 4 stay where they are:
    // a missing getter is neither filled in nor closed up.
    const PropertyGetter expected[] = {&Getter, nullptr, &OtherGetter,
                                       &Getter, nullptr, &OtherGetter};
    for (std::uint32_t slot = 0; slot < PropertyAccessor::getterCount; ++slot)
        EXPECT_EQ(aggregate.getters[slot], expected[slot]) << slot;
    EXPECT_EQ(aggregate.constructor, &Construct);
    EXPECT_EQ(aggregate.destructor, &Destruct);
    EXPECT_TRUE(aggregate.iterated);

    const BinaryOperatorRegistration& binary =
        *vocabulary.Binary(BinaryOperatorID::contains, "t", "t", "t", &Function2).GetRecord();
    // The id is kept both in the record and in its accessor, and the two must agree.
    EXPECT_EQ(binary.id, BinaryOperatorID::contains);
    EXPECT_EQ(binary.accessor.id, BinaryOperatorID::contains);
}

TEST(RegistrationAccessors, OperatorIdsHaveNamesAndSymbols) {
    EXPECT_STREQ(BinaryOperatorID(BinaryOperatorID::lessThanOrEqual).Name(), "less than or equal");
    EXPECT_STREQ(BinaryOperatorID(BinaryOperatorID::lessThanOrEqual).Symbol(), "<=");
    EXPECT_STREQ(UnaryOperatorID(UnaryOperatorID::minus).Name(), "minus");
    EXPECT_STREQ(UnaryOperatorID(UnaryOperatorID::minus).Symbol(), "-");
}

TEST(RegistrationLists, ChangesAfterLinkingAreSeenByTheNextLookup) {
    TestVocabulary vocabulary;
    vocabulary.StandardTypes();
    TypeRegistry& registry = vocabulary.Registry();
    EXPECT_TRUE(registry.IsValidated());
    // The miss comes first, so that the later hit can only be due to the new registration.
    EXPECT_THROW(
        vocabulary.TypeNamed("integer").Property(ConstData("digits"), *registry.WorldType()),
        OperationNotDefined);

    // Registering only marks the registry as no longer validated; the linking waits until the
    // types are next asked for.
    PropertyRegistrationBlock& late =
        vocabulary.Property("digits", "digits", "", "integer", "integer", &Getter);
    EXPECT_FALSE(registry.IsValidated());
    const GuardType& integer = vocabulary.TypeNamed("integer"); // relinks
    const PropertyDefinition found =
        integer.Property(ConstData("digits"), *vocabulary.Registry().WorldType());
    EXPECT_EQ(found.accessor->getters[PropertyAccessor::relativeFirst], &Getter);

    // Leaving a list invalidates the links just as joining one does.
    Unregister_Property(&late);
    EXPECT_FALSE(registry.IsValidated());
    // The type is asked for by name again, because the earlier reference was taken before the
    // property left the list.
    EXPECT_THROW(vocabulary.TypeNamed("integer").Property(ConstData("digits"),
                                                          *vocabulary.Registry().WorldType()),
                 OperationNotDefined);
}

TEST(RegistrationLists, PropertiesOfUnknownTypesRegisterButDoNotLink) {
    TestVocabulary vocabulary;
    vocabulary.StandardTypes();
    // No type "file" exists yet. The record joins the list all the same, and linking passes over
    // it without an error.
    vocabulary.Property("size", "sizes", "", "file", "integer", &Getter);
    EXPECT_EQ(vocabulary.Unvalidated().PropertyRegistrations().Count(), 1u);
    EXPECT_EQ(vocabulary.Registry().MutableLookup(ConstData("file")), nullptr);
    // Once the type arrives, the record already in the list is linked to it; the property is not
    // registered a second time.
    vocabulary.Type("file", 8);
    EXPECT_NO_THROW(vocabulary.TypeNamed("file").Property(ConstData("size"),
                                                          *vocabulary.Registry().WorldType()));
}

// The three accessors' Get turns NoSuchObject into "no value" and lets everything else through;
// CallGetter lets NoSuchObject through too.
TEST(RegistrationAccessors, GetTreatsNoSuchObjectAsNoValue) {
    // Static because the member functions of a local struct cannot use the automatic variables of
    // the function around it.
    static int calls = 0;
    struct Thrower {
        static bool Property(void*, const void*, const void* object, void*, const void*) {
            // Counted before the possible throw, so that calls ending in an exception are
            // included.
            ++calls;
            Throw(object);
            return true;
        }
        static void Unary(void*, const void* operand, const void*) { Throw(operand); }
        static void Binary(void*, const void* left, const void*, const void*) { Throw(left); }
        // The int behind the pointer selects the outcome: 1 throws NoSuchObject, 2 throws an
        // unrelated error, and other values return normally.
        static void Throw(const void* what) {
            if (*static_cast<const int*>(what) == 1) throw NoSuchObject();
            if (*static_cast<const int*>(what) == 2) throw std::runtime_error("other");
        }
    };
    // The accessors are filled in by hand, without a registration: Get works from the function
    // pointers alone.
    PropertyAccessor property;
    property.getters[PropertyAccessor::relativeFirst] = &Thrower::Property;
    UnaryAccessor unary;
    unary.function = &Thrower::Unary;
    BinaryAccessor binary;
    binary.function = &Thrower::Binary;
    const int fine = 0, none = 1, other = 2;
    char out = 0;
    using Slot = PropertyAccessor::Getter;
    EXPECT_TRUE(property.Get(Slot::relativeFirst, &out, nullptr, &fine, nullptr));
    EXPECT_FALSE(property.Get(Slot::relativeFirst, &out, nullptr, &none, nullptr));
    // No getter is set for this slot, so Get answers "no value" without calling anything; the
    // count at the end confirms it.
    EXPECT_FALSE(property.Get(Slot::relativeNext, &out, nullptr, &fine, nullptr));
    EXPECT_THROW(property.Get(Slot::relativeFirst, &out, nullptr, &other, nullptr),
                 std::runtime_error);
    EXPECT_THROW(property.CallGetter(Slot::relativeFirst, &out, nullptr, &none, nullptr),
                 NoSuchObject);
    EXPECT_TRUE(unary.Get(&out, &fine));
    EXPECT_FALSE(unary.Get(&out, &none));
    EXPECT_THROW(unary.Get(&out, &other), std::runtime_error);
    EXPECT_THROW(unary.CallGetter(&out, &none), NoSuchObject);
    EXPECT_TRUE(binary.Get(&out, &fine, &fine));
    EXPECT_FALSE(binary.Get(&out, &none, &fine));
    EXPECT_THROW(binary.Get(&out, &other, &fine), std::runtime_error);
    EXPECT_THROW(binary.CallGetter(&out, &none, &fine), NoSuchObject);
    // Three calls of Get on relativeFirst, with fine, none and other, and one of CallGetter. The
    // request for the empty slot is not among them.
    EXPECT_EQ(calls, 4);
}

} // namespace
