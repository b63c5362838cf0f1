// TokenTable: binary search over a null-closed, bytewise-sorted static array.
#include "foundation/core/bytes/TokenTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The entry with the null word ends the table and is not counted; its value, -1, is what a failed
// lookup through operator[] returns.
constexpr TokenTableAssociation<int> small[] = {
    {"ab", 1}, {"abc", 2}, {"b", 3}, {"\xc3\xa9t\xc3\xa9", 4}, {nullptr, -1}};

} // namespace

TEST(TokenTable, FindsEveryWordAndNothingElse) {
    const TokenTable<int> table(small);
    EXPECT_EQ(TokenTable<int>::Count(small), 4U);
    EXPECT_EQ(table.Size(), 4U);
    EXPECT_TRUE(table.IsSorted());
    // Iteration stops before the closing entry, so `word` is not null here.
    for (const auto& association : table) {
        const int* value = table.LookFor(ConstData(ConstCString(association.word)));
        ASSERT_NE(value, nullptr) << association.word;
        EXPECT_EQ(*value, association.value);
    }
    // These are near misses: a prefix of a word, a word with more behind it, gaps between
    // neighbours, another case, part of a multi-byte character, and "ab" with a zero byte, which
    // must not be taken for "ab".
    const std::string absent[] = {"",
                                  "a",
                                  "abcd",
                                  "abd",
                                  "aa",
                                  "c",
                                  "B",
                                  "\xc3",
                                  std::string("ab\0", 3),
                                  "\xc3\xa9t\xc3\xa9s"};
    for (const std::string& word : absent) {
        EXPECT_EQ(table.LookFor(ConstData(word)), nullptr) << word;
        EXPECT_EQ(table[ConstData(word)], -1) << word;
    }
    EXPECT_EQ(table[ConstData("abc")], 2);
    EXPECT_EQ(table.DefaultValue(), -1);
}

TEST(TokenTable, EmptyTableHasOnlyItsDefault) {
    // Even an empty table needs the closing entry, because it marks the end and carries the
    // default.
    static constexpr TokenTableAssociation<const char*> none[] = {{nullptr, "default"}};
    const TokenTable<const char*> table(none);
    EXPECT_EQ(table.Size(), 0U);
    EXPECT_EQ(table.LookFor(ConstData("x")), nullptr);
    EXPECT_STREQ(table[ConstData("")], "default");
}

TEST(TokenTable, LargeTableFindsEveryWordAndNoNeighbour) {
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i)
        words.push_back(std::to_string(i * 7));
    // Numeric order is not byte order: "14" comes before "7". The words are sorted with the
    // comparison of ConstData, the order the table's search depends on.
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return ConstData(a) < ConstData(b);
    });
    std::vector<TokenTableAssociation<int>> associations;
    // The entries point into the strings, so `words` must not change from here on.
    for (std::size_t i = 0; i < words.size(); ++i)
        associations.push_back({words[i].c_str(), static_cast<int>(i)});
    associations.push_back({nullptr, -1});
    // The address is taken after the last push_back, since an append may move the entries.
    const TokenTable<int> table(associations.data());
    ASSERT_TRUE(table.IsSorted());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(table[ConstData(words[i])], static_cast<int>(i));
        const std::string longer = words[i] + "x";
        // '-' sorts below the digits, so this word lies before the whole table and drives the
        // search to its front; the one with 'x' lies behind the word it extends.
        const std::string before = "-" + words[i];
        EXPECT_EQ(table.LookFor(ConstData(longer)), nullptr);
        EXPECT_EQ(table.LookFor(ConstData(before)), nullptr);
    }
}

TEST(TokenTable, IsSortedRejectsDisorderAndDuplicates) {
    static constexpr TokenTableAssociation<int> disordered[] = {{"b", 1}, {"a", 2}, {nullptr, 0}};
    // Equal neighbours count as unsorted: the order must be strictly ascending, or it would be
    // open which of the two values a search finds.
    static constexpr TokenTableAssociation<int> duplicated[] = {{"a", 1}, {"a", 2}, {nullptr, 0}};
    static constexpr TokenTableAssociation<int> signedOrder[] = {
        {"\xe9", 1}, {"z", 2}, {nullptr, 0}};
    EXPECT_FALSE(TokenTable<int>(disordered).IsSorted());
    EXPECT_FALSE(TokenTable<int>(duplicated).IsSorted());
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_FALSE(TokenTable<int>(signedOrder).IsSorted());
}
