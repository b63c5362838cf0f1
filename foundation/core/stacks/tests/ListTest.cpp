// Intrusive lists: every add position, removal, and loops that stay valid while nodes are added
// and removed under them.
#include "foundation/core/stacks/ListOf.h"
#include "foundation/core/stacks/StackExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A node with a one-character name, so that the order of a list can be compared as a string.
struct Named : ListNode {
    explicit Named(char name) : name(name) {}
    char name;
};

// The cast is unchecked, so lists passed through these helpers must hold Named nodes. Null becomes
// '-', which makes a wrong position a failed comparison instead of a crash.
char NameOf(const ListNode* node) {
    return node ? static_cast<const Named*>(node)->name : '-';
}

// The names front to back, checked against the walk back to front.
std::string Names(const List& list) {
    std::string forward, backward;
    for (const ListNode* node = list.First(); node; node = node->Next())
        forward += NameOf(node);
    for (const ListNode* node = list.Last(); node; node = node->Previous())
        backward.insert(backward.begin(), NameOf(node));
    EXPECT_EQ(forward, backward);
    return forward;
}

// The names a loop visits from where it stands to the end.
std::string Rest(List::Loop& loop) {
    std::string names;
    // A loop whose current node was removed is not finished but has a null Current(); that place
    // is skipped. The caller's own loop is moved, and stands at the end afterwards.
    for (; !loop.Finished(); ++loop)
        if (loop.Current()) names += NameOf(loop.Current());
    return names;
}

// The list a b c, with d and e unlinked. The list is declared first so that the nodes, destroyed
// before it, unlink themselves.
struct Abc {
    Abc() {
        for (Named* node : {&a, &b, &c})
            list.Add(*node, AfterEnd{});
    }

    List list;
    Named a{'a'}, b{'b'}, c{'c'}, d{'d'}, e{'e'};
};

// Google Test builds a new fixture for each TEST_F, so every test starts from a b c and may relink
// the nodes freely.
class ListTest : public ::testing::Test, public Abc {};

} // namespace

TEST(List, AddAtEveryPosition) {
    struct Case {
        const char* what;
        // Takes the list as an argument because each case runs on a fresh one, built after this
        // table.
        std::function<void(Abc&)> add;
        const char* expected;
    };
    const Case cases[] = {
        {"before start", [](Abc& t) { t.list.Add(t.d, BeforeStart{}); }, "dabc"},
        {"after end", [](Abc& t) { t.list.Add(t.d, AfterEnd{}); }, "abcd"},
        {"before first", [](Abc& t) { t.list.Add(t.d, Before{}, t.a); }, "dabc"},
        {"before middle", [](Abc& t) { t.list.Add(t.d, Before{}, t.b); }, "adbc"},
        {"after middle", [](Abc& t) { t.list.Add(t.d, After{}, t.b); }, "abdc"},
        {"after last", [](Abc& t) { t.list.Add(t.d, After{}, t.c); }, "abcd"},
        {"linked node moves", [](Abc& t) { t.list.Add(t.a, After{}, t.c); }, "bca"},
        {"next to itself", [](Abc& t) { t.list.Add(t.b, Before{}, t.b); }, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Abc fresh;
        c.add(fresh);
        EXPECT_EQ(Names(fresh.list), c.expected);
        // One character per node makes the length the expected count. The last two cases add a
        // node that is already linked, and must still count 3, not 4.
        EXPECT_EQ(fresh.list.Count(), std::string(c.expected).size());
    }
}

TEST(List, AddToAnEmptyListSetsBothEnds) {
    for (int position = 0; position < 2; ++position) {
        List list;
        Named a('a');
        if (position == 0)
            list.Add(a, BeforeStart{});
        else
            list.Add(a, AfterEnd{});
        EXPECT_EQ(list.First(), &a);
        EXPECT_EQ(list.Last(), &a);
        EXPECT_EQ(a.Owner(), &list);
    }
}

TEST(List, RemoveFromEachPlace) {
    for (char which : {'a', 'b', 'c'}) {
        SCOPED_TRACE(which);
        Abc fresh;
        Named& node = which == 'a' ? fresh.a : which == 'b' ? fresh.b : fresh.c;
        fresh.list.Remove(node);
        std::string expected = "abc";
        // For 'b', find gives 1 and erasing one character leaves "ac".
        expected.erase(expected.find(which), 1);
        EXPECT_EQ(Names(fresh.list), expected);
        EXPECT_FALSE(node.IsLinked());
        EXPECT_EQ(node.Next(), nullptr);
        EXPECT_EQ(node.Previous(), nullptr);
    }
}

TEST_F(ListTest, RemoveOfAForeignNodeChangesNothing) {
    List other;
    other.Add(d, AfterEnd{});
    // d is linked in the other list and e in none. Remove ignores both, whereas Add throws when
    // its position is foreign.
    list.Remove(d);
    list.Remove(e);
    EXPECT_EQ(Names(list), "abc");
    EXPECT_EQ(Names(other), "d");
}

TEST_F(ListTest, AddingANodeOfAnotherListMovesIt) {
    List other;
    other.Add(d, AfterEnd{});
    other.Add(e, AfterEnd{});
    // d is taken out of the other list first, since a node has one pair of neighbours and one
    // owner.
    list.Add(d, Before{}, b);
    EXPECT_EQ(Names(list), "adbc");
    EXPECT_EQ(Names(other), "e");
    EXPECT_EQ(d.Owner(), &list);
}

TEST_F(ListTest, PositionsOutsideTheListAreRefused) {
    List other;
    other.Add(e, AfterEnd{});
    // e is linked, but in the other list. The refusal must come before d is linked anywhere, as
    // the checks below confirm.
    EXPECT_THROW(list.Add(d, Before{}, e), NotInThisList);
    EXPECT_THROW(list.Add(d, After{}, e), NotInThisList);
    List::Loop foreign(other);
    EXPECT_THROW(list.Add(d, Before{}, foreign), NotInThisList);
    EXPECT_FALSE(d.IsLinked());
    EXPECT_EQ(Names(list), "abc");
    EXPECT_EQ(Names(other), "e");
}

TEST_F(ListTest, DestroyedNodeLeavesItsList) {
    {
        // f dies at the closing brace and has to unlink itself, or a and b would keep pointers to
        // a dead node.
        Named f('f');
        list.Add(f, After{}, a);
        EXPECT_EQ(Names(list), "afbc");
    }
    EXPECT_EQ(Names(list), "abc");
}

TEST_F(ListTest, RemoveAllUnlinksEveryNode) {
    List::Loop loop(list);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 0u);
    for (Named* node : {&a, &b, &c})
        EXPECT_FALSE(node->IsLinked());
    // The loop stood on a when the list was emptied; advancing finds no follower and finishes it.
    ++loop;
    EXPECT_TRUE(loop.Finished());
}

TEST_F(ListTest, RemovingTheCurrentNodeThenAdvancingGoesToItsFollower) {
    List::Loop loop(list);
    ++loop; // on b
    list.Remove(b);
    // The loop now stands in the gap between a and c: it has no current node but still knows both
    // neighbours, and the next advance goes to c.
    EXPECT_EQ(loop.Current(), nullptr);
    EXPECT_FALSE(loop.Finished());
    EXPECT_EQ(NameOf(loop.Previous()), 'a');
    EXPECT_EQ(NameOf(loop.Next()), 'c');
    EXPECT_EQ(Rest(++loop), "c");
}

TEST_F(ListTest, NodeAddedBeforeTheFollowerOfARemovedCurrentIsVisitedFirst) {
    List::Loop loop(list);
    ++loop; // on b
    list.Remove(b);
    // d lands behind the gap, between it and c, so it becomes the pending next node.
    list.Add(d, Before{}, c);
    EXPECT_EQ(Rest(++loop), "dc");
}

TEST_F(ListTest, NodeAddedAfterThePredecessorOfARemovedCurrentIsNotVisited) {
    List::Loop loop(list);
    ++loop; // on b
    list.Remove(b);
    // d lands in front of the gap, so it becomes the pending previous node and the loop goes on to
    // c.
    list.Add(d, After{}, a);
    EXPECT_EQ(NameOf(loop.Previous()), 'd');
    EXPECT_EQ(Rest(++loop), "c");
    EXPECT_EQ(Names(list), "adc");
}

TEST_F(ListTest, RemovingPendingNeighboursKeepsTheLoopInPlace) {
    List::Loop loop(list);
    ++loop; // on b
    list.Remove(b);
    list.Remove(c); // the pending next
    list.Remove(a); // the pending previous
    EXPECT_EQ(loop.Previous(), nullptr);
    EXPECT_EQ(loop.Next(), nullptr);
    // The loop has no neighbours left but is not finished, so a node added at the end becomes its
    // next one.
    list.Add(d, AfterEnd{});
    EXPECT_EQ(Rest(++loop), "d");
}

TEST_F(ListTest, RemovingEveryNodeWhileWalking) {
    std::string seen;
    for (List::Loop loop(list); !loop.Finished(); ++loop) {
        seen += NameOf(loop.Current());
        // Removing the current node leaves its follower pending, so ++loop neither skips a node
        // nor touches the removed one.
        list.Remove(*loop.Current());
    }
    EXPECT_EQ(seen, "abc");
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(ListTest, AddedAtTheEndWhileOnTheLastNodeIsVisited) {
    List::Loop loop(list);
    ++loop;
    ++loop; // on c
    list.Add(d, AfterEnd{});
    EXPECT_EQ(Rest(loop), "cd");
}

TEST_F(ListTest, FinishedLoopStaysFinished) {
    List::Loop loop(list);
    EXPECT_EQ(Rest(loop), "abc");
    // Unlike a loop still on the last node, one that has moved past it is not revived by
    // additions.
    list.Add(d, AfterEnd{});
    list.Add(e, BeforeStart{});
    ++loop;
    EXPECT_TRUE(loop.Finished());
    EXPECT_EQ(loop.Current(), nullptr);
}

TEST(List, LoopOnAnEmptyListIsFinished) {
    List list;
    List::Loop loop(list);
    EXPECT_TRUE(loop.Finished());
    Named a('a');
    list.Add(a, AfterEnd{});
    EXPECT_EQ(Rest(loop), "");
}

TEST(List, AddRelativeToALoop) {
    struct Case {
        const char* what;
        bool removeCurrent;
        bool before;
        const char* list;
        const char* rest; // what the loop visits after the add, from its position
    };
    const Case cases[] = {
        {"before the current node", false, true, "adbc", "bc"},
        {"after the current node", false, false, "abdc", "bdc"},
        {"before a removed current", true, true, "adc", "c"},
        {"after a removed current", true, false, "adc", "dc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Abc t;
        List::Loop loop(t.list);
        ++loop; // on b
        if (c.removeCurrent) t.list.Remove(t.b);
        if (c.before)
            t.list.Add(t.d, Before{}, loop);
        else
            t.list.Add(t.d, After{}, loop);
        EXPECT_EQ(Names(t.list), c.list);
        // Without an advance first, the rest begins with the current node b, or with the pending
        // next node when b was removed: "dc" if d was added after the gap, "c" if before it.
        EXPECT_EQ(Rest(loop), c.rest);
    }
}

TEST_F(ListTest, AddRelativeToALoopAtEitherEnd) {
    {
        // Current node removed at the front: no previous node, so "before" is the start.
        List::Loop loop(list);
        list.Remove(a);
        list.Add(d, Before{}, loop);
        EXPECT_EQ(Names(list), "dbc");
        EXPECT_EQ(Rest(++loop), "bc");
    }
    {
        // Current node removed at the back: no next node, so "after" is the end.
        List::Loop loop(list);
        // The list is now d b c, so two steps from d reach c.
        ++loop;
        ++loop; // on c
        list.Remove(c);
        list.Add(e, After{}, loop);
        EXPECT_EQ(Names(list), "dbe");
        EXPECT_EQ(Rest(++loop), "e");
    }
}

TEST_F(ListTest, SeveralLoopsFollowTheirOwnPositions) {
    auto first = std::make_unique<List::Loop>(list);
    List::Loop second(list);
    ++second; // on b
    auto third = std::make_unique<List::Loop>(list);
    ++*third;
    ++*third;      // on c
    first.reset(); // unregister one that is not at the head of the chain
    // second stands on b and third on c. Once both nodes are gone, each loop must have its own
    // pending position updated, so that both find d next.
    list.Remove(b);
    list.Remove(c);
    list.Add(d, AfterEnd{});
    EXPECT_EQ(Rest(++second), "d");
    EXPECT_EQ(Rest(++*third), "d");
}

TEST(List, DestroyedListForgetsItsNodesAndLoops) {
    Named a('a'), b('b');
    auto list = std::make_unique<List>();
    list->Add(a, AfterEnd{});
    list->Add(b, AfterEnd{});
    List::Loop loop(*list);
    // The list dies before its nodes and the loop. It must clear their links to it, or their
    // destructors would reach into freed memory.
    list.reset();
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(a.Next(), nullptr);
    EXPECT_EQ(b.Previous(), nullptr);
    EXPECT_TRUE(loop.Finished());
    EXPECT_EQ(loop.Owner(), nullptr);
    // a, b and the loop are destroyed afterwards without touching the list.
}

TEST(ListOf, LinksReferToTheirObjects) {
    const std::string one = "one", two = "two", three = "three";
    // The links refer to the strings rather than hold them, so the strings are declared first and
    // outlive the links.
    ListLink<const std::string> l1(one), l2(two), l3(three);
    ListOf<const std::string> list;
    list.Add(l2, AfterEnd{});
    list.Add(l1, BeforeStart{});
    list.Add(l3, After{}, l2);
    EXPECT_EQ(list.First(), &l1);
    EXPECT_EQ(ListOf<const std::string>::DownCast(l1.Next()), &l2);
    EXPECT_EQ(ListOf<const std::string>::DownCast(static_cast<const ListNode*>(&l3)), &l3);

    std::string joined;
    for (ListOf<const std::string>::Loop loop(list); !loop.Finished(); ++loop) {
        joined += *loop;
        joined += loop->size() == 3 ? "," : ";";
        // &*loop is the address of the string, which tells which object the loop is on; Remove
        // needs the link instead. The text was already read above, and the loop still goes on to
        // three.
        if (&*loop == &two) list.Remove(*loop.Link());
    }
    EXPECT_EQ(joined, "one,two,three;");
    EXPECT_EQ(list.Count(), 2u);
}
