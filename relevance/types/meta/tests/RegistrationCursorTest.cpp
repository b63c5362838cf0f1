// The cursor of the meta-type iterators over registration lists: registration order, the one
// step into a parent registry's list (also from an empty current list), filters that skip, and
// NoSuchObject once the walk is over.
#include "relevance/types/meta/RegistrationCursor.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/RegistrationRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace {

using Cursor = RegistrationCursor<UnaryOperatorRegistration>;
using List = RegistrationList<UnaryOperatorRegistration>;

// Two lists of unary operator records, told apart by their operand type names.
class RegistrationCursorTest : public testing::Test {
protected:
    void Add(List& list, const char* operandName) {
        records.emplace_back(UnaryAccessor{}, UnaryOperatorID::minus, operandName, "integer", list);
    }

    // The operand names from First to the end, with `matches` as the filter.
    template <class Match>
    std::vector<std::string> Walk(const List* parentList, Match matches) {
        Cursor cursor;
        std::vector<std::string> names;
        try {
            for (const auto* r = &cursor.First(current, parentList, matches);;
                 r = &cursor.Next(matches))
                names.push_back(r->operandTypeName);
        } catch (const NoSuchObject&) {
        }
        EXPECT_TRUE(cursor.AtEnd());
        EXPECT_THROW(*cursor, NoSuchObject);
        return names;
    }

    std::atomic<bool> validated{false};
    List current{validated};
    List parent{validated};
    std::deque<UnaryOperatorRegistration> records;
};

using Names = std::vector<std::string>;

TEST_F(RegistrationCursorTest, WalksTheCurrentListThenTheParentOnce) {
    Add(current, "a");
    Add(current, "b");
    Add(parent, "c");
    Add(parent, "d");
    EXPECT_EQ(Walk(&parent, AnyRegistration{}), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(Walk(nullptr, AnyRegistration{}), (Names{"a", "b"}));
}

TEST_F(RegistrationCursorTest, AnEmptyCurrentListStartsOnTheParentAndEmptyListsGiveNothing) {
    EXPECT_EQ(Walk(&parent, AnyRegistration{}), Names{});
    Add(parent, "p");
    EXPECT_EQ(Walk(&parent, AnyRegistration{}), Names{"p"});
    EXPECT_EQ(Walk(nullptr, AnyRegistration{}), Names{});
}

TEST_F(RegistrationCursorTest, FiltersSkipAcrossBothListsAndStayOnAMatch) {
    for (const char* name : {"x1", "y1", "x2"})
        Add(current, name);
    for (const char* name : {"y2", "x3"})
        Add(parent, name);
    auto startsWithX = [](const UnaryOperatorRegistration& r) {
        return r.operandTypeName[0] == 'x';
    };
    EXPECT_EQ(Walk(&parent, startsWithX), (Names{"x1", "x2", "x3"}));

    Cursor cursor;
    cursor.Start(current, &parent);
    cursor.SkipTo(startsWithX);
    cursor.SkipTo(startsWithX);
    EXPECT_STREQ((*cursor).operandTypeName, "x1");
}

TEST_F(RegistrationCursorTest, TheParentIsTriedOnlyOnce) {
    Add(current, "a");
    Add(parent, "p");
    Cursor cursor;
    cursor.Start(current, &parent);
    EXPECT_FALSE(cursor.OnParent());
    EXPECT_TRUE(cursor.TryParentRegistry());
    EXPECT_TRUE(cursor.OnParent());
    EXPECT_STREQ((*cursor).operandTypeName, "p");
    EXPECT_FALSE(cursor.TryParentRegistry());
    cursor.SkipToNext();
    EXPECT_TRUE(cursor.AtEnd());
    cursor.SkipToNext();
    EXPECT_TRUE(cursor.AtEnd());
    // Starting again clears the flag.
    cursor.Start(current, &parent);
    EXPECT_FALSE(cursor.OnParent());
    EXPECT_STREQ((*cursor).operandTypeName, "a");
}

} // namespace
