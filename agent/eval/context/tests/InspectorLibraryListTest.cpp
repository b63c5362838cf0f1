// The inspector library list: exact-name and numbered lookups, and the host application entry.
#include "agent/eval/context/InspectorLibraryList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks lookups by name and by position on a list built in the test and on the process-wide one
// behind the S-prefixed calls. Names are looked up as bytes plus a separate length, so Bytes
// merely reinterprets a literal and the caller passes the count by hand.
const unsigned char* Bytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

TEST(InspectorLibraryList, FindsTheHostApplicationByExactNameAndPosition) {
    InspectorLibraryList list;
    list.Add(0, Stringy("HostApplication"));
    list.Add(7, Stringy("Other"));

    const InspectorLibraryInfo* host = list.Find(Bytes("HostApplication"), 15);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->word, 0u);
    EXPECT_EQ(list.Find(Bytes("hostapplication"), 15), nullptr);
    EXPECT_EQ(list.Find(Bytes("HostApplication"), 14), nullptr); // a prefix is not the name
    EXPECT_EQ(list.Find(Bytes("HostApplicationX"), 16), nullptr);
    EXPECT_EQ(list.FindByNumber(0), host);
    // Positions follow the order of the Add calls, not the number given to Add: position 1 holds
    // the entry whose word is 7.
    EXPECT_EQ(list.FindByNumber(1)->word, 7u);
    EXPECT_EQ(list.FindByNumber(2), nullptr);
}

TEST(InspectorLibraryList, TheProcessListHoldsWhatStartUpAdded) {
    AddApplicationToModuleList();
    const std::uint32_t count = InspectorLibraryList::The().Count();
    const InspectorLibraryInfo* host = InspectorLibraryList::SFind(Bytes("HostApplication"), 15);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->word, 0u);
    // Positions run from 0 to count - 1, so count itself is the first one past the end.
    EXPECT_EQ(InspectorLibraryList::SFindByNumber(count - 1)->word, 0u);
    EXPECT_EQ(InspectorLibraryList::SFindByNumber(count), nullptr);
}

} // namespace
