// ICUResult and CharacterSetResult: success rules, message texts and the recorded invalid input.
#include "foundation/text/charset/ICUResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ICUResultTest, ZeroAndWarningsAreSuccessPositiveCodesAreFailures) {
    EXPECT_TRUE(ICUResult().IsSuccess());
    EXPECT_TRUE(ICUResult(U_AMBIGUOUS_ALIAS_WARNING).IsSuccess());
    EXPECT_FALSE(ICUResult(U_ILLEGAL_ARGUMENT_ERROR).IsSuccess());
    EXPECT_TRUE(ICUResult(U_BUFFER_OVERFLOW_ERROR).IsFailure());
}

TEST(ICUResultTest, MessageNamesCodeErrorNameAndFunction) {
    ICUResult result(U_INVALID_CHAR_FOUND, "ucnv_open");
    EXPECT_EQ(result.ErrorName(), "U_INVALID_CHAR_FOUND");
    EXPECT_STREQ(result.what(), "UErrorCode=10 [U_INVALID_CHAR_FOUND] in ucnv_open");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.uwhat().begin()),
                          result.uwhat().SizeInUnits()),
              "UErrorCode=10 [U_INVALID_CHAR_FOUND] in ucnv_open");
}

TEST(ICUResultTest, TheTextStaysValidUntilTheResultChanges) {
    ICUResult result(U_INVALID_CHAR_FOUND, "ucnv_open");
    const char* first = result.what();
    const UStringRef<UTF8> second = result.uwhat();
    EXPECT_STREQ(first, "UErrorCode=10 [U_INVALID_CHAR_FOUND] in ucnv_open");
    EXPECT_EQ(reinterpret_cast<const char*>(second.begin()), first);
    result.SetContext("ucnv_close");
    EXPECT_STREQ(result.what(), "UErrorCode=10 [U_INVALID_CHAR_FOUND] in ucnv_close");
}

TEST(ICUResultTest, MessageWithoutContextHasNoInPart) {
    EXPECT_STREQ(ICUResult(U_BUFFER_OVERFLOW_ERROR).what(),
                 "UErrorCode=15 [U_BUFFER_OVERFLOW_ERROR]");
    EXPECT_STREQ(ICUResult(U_ZERO_ERROR, "").what(), "UErrorCode=0 [U_ZERO_ERROR]");
}

TEST(ICUResultTest, StatusIsTheCodeIcuWritesTo) {
    ICUResult result;
    result.SetContext("u_init");
    *result.Status() = U_MEMORY_ALLOCATION_ERROR;
    EXPECT_EQ(result.ErrorCode(), U_MEMORY_ALLOCATION_ERROR);
    EXPECT_EQ(result.Context(), "u_init");
}

TEST(ICUResultTest, ThrownAndCaughtAsDebuggableException) {
    try {
        throw ICUResult(U_FILE_ACCESS_ERROR, "ucnv_open");
    } catch (const DebuggableException& e) {
        EXPECT_STREQ(e.what(), "UErrorCode=4 [U_FILE_ACCESS_ERROR] in ucnv_open");
    }
}

TEST(CharacterSetResultTest, BytesAreRecordedAsTwoUpperCaseHexDigits) {
    const char bytes[] = {'\xC3', '\x28'};
    CharacterSetResult result(ICUResult(U_ILLEGAL_CHAR_FOUND, "ucnv_toUChars"), bytes, 2);
    EXPECT_EQ(result.InvalidInput(), "\\xC3\\x28");
    EXPECT_EQ(result.ErrorCode(), U_ILLEGAL_CHAR_FOUND);
    EXPECT_EQ(result.Context(), "ucnv_toUChars");
}

TEST(CharacterSetResultTest, UnitsAreRecordedAsFourUpperCaseHexDigits) {
    const char16_t units[] = {0x00E9, 0xD83D};
    CharacterSetResult result(ICUResult(U_INVALID_CHAR_FOUND), units, 2);
    EXPECT_EQ(result.InvalidInput(), "\\x00E9\\xD83D");
}

TEST(CharacterSetResultTest, RecordsAtMost127Units) {
    std::string bytes(200, 'A');
    CharacterSetResult result(ICUResult(U_INVALID_CHAR_FOUND), bytes.data(), bytes.size());
    EXPECT_EQ(result.InvalidInput().size(), 127u * 4);
}

TEST(CharacterSetResultTest, MessageShowsNameAndInvalidInput) {
    const char16_t units[] = {0x00E9};
    CharacterSetResult result(ICUResult(U_INVALID_CHAR_FOUND, "ucnv_fromUChars"), units, 1);
    EXPECT_STREQ(result.what(), "CharacterSetResult: UErrorCode=10 [U_INVALID_CHAR_FOUND] in "
                                "ucnv_fromUChars [\"\\x00E9\"]");
    result.SetName("ClientTranscode::UTF8ToReport");
    EXPECT_STREQ(result.what(), "CharacterSetResult: ClientTranscode::UTF8ToReport: UErrorCode=10 "
                                "[U_INVALID_CHAR_FOUND] in ucnv_fromUChars [\"\\x00E9\"]");
}

TEST(CharacterSetResultTest, PlainResultHasNoBracketPart) {
    CharacterSetResult result{ICUResult(U_ZERO_ERROR)};
    EXPECT_STREQ(result.what(), "CharacterSetResult: UErrorCode=0 [U_ZERO_ERROR]");
    const ICUResult& base = result;
    EXPECT_EQ(base.MakeErrorMessage(), "CharacterSetResult: UErrorCode=0 [U_ZERO_ERROR]");
}

TEST(CharacterSetResultTest, CopyAndAssignmentKeepEveryField) {
    const char bytes[] = {'\xFF'};
    CharacterSetResult original(ICUResult(U_ILLEGAL_CHAR_FOUND, "ucnv_toUChars"), bytes, 1);
    original.SetName("label");
    CharacterSetResult assigned;
    assigned = original;
    CharacterSetResult copied(original);
    for (const CharacterSetResult* r : {&assigned, &copied}) {
        EXPECT_EQ(r->ErrorCode(), U_ILLEGAL_CHAR_FOUND);
        EXPECT_EQ(r->Context(), "ucnv_toUChars");
        EXPECT_EQ(r->Name(), "label");
        EXPECT_EQ(r->InvalidInput(), "\\xFF");
    }
}

} // namespace
