// The tracked-programs list of application-usage summaries.
#include "agent/main/ConfigFlag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

TEST(ConfigFlag, ListsTrackTheirProgramsByNameWithoutTheLastExtension) {
    struct Case {
        const char* list;
        const char* name;
        bool tracked;
    };
    for (const Case& c :
         {Case{"-:", "anything", true}, Case{"+:", "anything", false},
          Case{"+:bash:", "bash", true}, Case{"+:bash:", "bash.old", true},
          Case{"+:bash:", "bash.old.x", false}, Case{"+:bash:", "bas", false},
          Case{"+:bash:", "BASH", false}, Case{"+:vi:bash:", "vi", true},
          Case{"-:vi:bash:", "bash", false}, Case{"-:vi:bash:", "zsh", true},
          Case{"", "bash", false}, Case{"bash:", "bash", false}, Case{"*:bash:", "bash", false}}) {
        ConfigFlag flag;
        flag.Set(Ref(c.list));
        EXPECT_EQ(flag.IsFlagged(Ref(c.name)), c.tracked) << c.list << " " << c.name;
    }
}

TEST(ConfigFlag, SetReportsOnlyChanges) {
    ConfigFlag flag;
    EXPECT_FALSE(flag.Set(Ref("")));
    EXPECT_TRUE(flag.Set(Ref("+:a:")));
    EXPECT_FALSE(flag.Set(Ref("+:a:")));
    EXPECT_TRUE(flag.Set(Ref("+:A:")));
}

} // namespace
