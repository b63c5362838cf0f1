// Banned plug-ins in the order they were banned, with the digest of their file when it could be
// read.
#include "agent/actions/PluginBlackList.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FileLocation At(const std::string& path) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
    return FileLocation(UStringRef<UTF8>(bytes, bytes + path.size()));
}

UStringRef<UTF8> View(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return UStringRef<UTF8>(bytes, bytes + std::char_traits<char>::length(text));
}

std::vector<std::string> Listed() {
    std::list<CopiedUString<UTF8>> plugins{CopiedUString<UTF8>(View("left over"))};
    GetBlackListedPlugins(plugins);
    std::vector<std::string> texts;
    for (const CopiedUString<UTF8>& plugin : plugins)
        texts.emplace_back(reinterpret_cast<const char*>(plugin.Ref().begin()),
                           plugin.Ref().SizeInUnits());
    return texts;
}

TEST(PluginBlackList, BannedInOrderWithTheirDigests) {
    ClearBlackListForTesting();
    EXPECT_TRUE(Listed().empty());
    Testing::TemporaryFolder folder;
    folder.WriteFile("slow", "abc");
    EXPECT_TRUE(AddToBlackList(At(folder.Child("slow")), View("slow")));
    EXPECT_FALSE(AddToBlackList(At(folder.Child("gone")), View("gone")));
    EXPECT_EQ(Listed(), (std::vector<std::string>{
                            "slow sha256: "
                            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                            "gone"}));
    ClearBlackListForTesting();
    EXPECT_TRUE(Listed().empty());
}

} // namespace
