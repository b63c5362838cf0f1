// Client command ids: texts in any ASCII case, unknown texts and ids, and the two classifications.
#include "relevance/inspectors/commands/ClientCommandID.h"

#include <gtest/gtest.h>

#include <string>

namespace {

UStringRef<UTF8> Utf8(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::string Text(ClientCommandID id) {
    return EncodingCast<std::string>(CommandIDToText(id));
}

TEST(ClientCommandIDTest, TextInEitherCaseGivesItsId) {
    EXPECT_EQ(TextToCommandID(Utf8("ForceRefresh")), ClientCommandID::ForceRefresh);
    EXPECT_EQ(TextToCommandID(Utf8("forcerefresh")), ClientCommandID::ForceRefresh);
    EXPECT_EQ(TextToCommandID(Utf8("FORCEREFRESH")), ClientCommandID::ForceRefresh);
    EXPECT_EQ(TextToCommandID(Utf8("pushnotification")), ClientCommandID::PushNotification);
}

TEST(ClientCommandIDTest, TextsWithoutEntryThrow) {
    for (const char* text : {"ForceRefresh ", "", "Force", "GatherActionMVX", "\xc3\x9fRegister"})
        EXPECT_THROW(TextToCommandID(Utf8(text)), UnknownClientCommand) << text;
}

TEST(ClientCommandIDTest, IdsWithoutTextThrow) {
    EXPECT_EQ(Text(ClientCommandID::PushNotification), "PushNotification");
    for (std::uint32_t id : {0u, 1u, 3u, 23u, 25u, 0xFFFFFFFFu})
        EXPECT_THROW(CommandIDToText(static_cast<ClientCommandID>(id)), UnknownClientCommand) << id;
}

TEST(ClientCommandIDTest, EveryTextRoundTripsExactly) {
    const struct {
        const char* text;
        std::uint32_t id;
    } table[] = {{"DownloadAvailable", 8}, {"DownloadCRC", 21},      {"ForceRefresh", 4},
                 {"ForceRefreshMV", 14},   {"GatherAction", 2},      {"GatherActionMV", 13},
                 {"GatherHash", 9},        {"GatherHashMV", 16},     {"Register", 7},
                 {"ResendReport", 12},     {"WakeOnLanForward", 20}, {"WakeFromDeepSleep", 22},
                 {"PushNotification", 24}};
    for (const auto& row : table) {
        const ClientCommandID id = TextToCommandID(Utf8(row.text));
        EXPECT_EQ(static_cast<std::uint32_t>(id), row.id) << row.text;
        EXPECT_EQ(Text(id), row.text);
    }
}

TEST(ClientCommandIDTest, Classifications) {
    for (std::uint32_t id = 0; id < 30; ++id) {
        const auto command = static_cast<ClientCommandID>(id);
        EXPECT_EQ(IsMVCommand(command), id == 2 || id == 9) << id;
        EXPECT_EQ(IsSendRefreshCommand(command), id == 4 || id == 14) << id;
    }
}

} // namespace
