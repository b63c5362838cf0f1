// Sections and keys end to end, under the C and C.UTF-8 locales: headers in four bracket
// styles, where sections end, how keys match and what their values keep, and the file that is
// never read.
#include "files/inspectors/lines/FileSection.h"
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "relevance/types/core/StringFunctions.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

class ConfigurationFiles {
public:
    ConfigurationFiles() {
        folder.WriteFile("ini", "[General]\nName = Alpha ; c\n[Other]\nName: Beta\n");
        folder.WriteFile("brackets", "(Round)\na=1\n<Angle>\na=2\n{Curly}\na=3\n[ Spaced ]\na=4\n");
        folder.WriteFile("ends", "[Main]\nx=1\n(Other)\ny=2\n  [ not a header ]\nz=3\n");
        folder.WriteFile("adjacent", "[First]\n[Second]\nkey=v\n");
        folder.WriteFile("tail", "x=0\n[Last]\nkey = at the end");
        folder.WriteFile("keys", "name2 = x\n  NAME=first\nname : second\n"
                                 "empty =\ncomment = ; only\n= nameless\nsemi = x;y\n");
        folder.WriteFile("crlf", "[Win]\r\nkey = value\r\n[Next]\r\n");
        folder.WriteFile("utf16", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0\n\0", 18));
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case sections[] = {
    {"key \"name\" of section \"general\" of file \"@/ini\"", "Alpha"},
    {"key \"name\" of section \"Other\" of file \"@/ini\"", "Beta"},
    {"key \"Name\" of file \"@/ini\"", "Alpha"},
    {"key \"name\" of locked section \"general\" of file \"@/ini\"", "Alpha"},
    {"locked key \"Name\" of file \"@/ini\"", "Alpha"},
    {"exists section \"missing\" of file \"@/ini\"", "False"},
    {"exists key \"missing\" of file \"@/ini\"", "False"},
    // Four bracket styles; no blanks between the brackets and the name.
    {"key \"a\" of section \"Round\" of file \"@/brackets\"", "1"},
    {"key \"a\" of section \"angle\" of file \"@/brackets\"", "2"},
    {"key \"a\" of section \"CURLY\" of file \"@/brackets\"", "3"},
    {"exists section \"Spaced\" of file \"@/brackets\"", "False"},
    // A section ends at the next line opening with its own bracket and closing it anywhere.
    {"key \"y\" of section \"Main\" of file \"@/ends\"", "2"},
    {"exists key \"z\" of section \"Main\" of file \"@/ends\"", "False"},
    {"key \"z\" of file \"@/ends\"", "3"},
    {"exists key \"key\" of section \"First\" of file \"@/adjacent\"", "False"},
    {"key \"key\" of section \"Second\" of file \"@/adjacent\"", "v"},
    {"key \"key\" of section \"Last\" of file \"@/tail\"", "at the end"},
    {"exists key \"x\" of section \"Last\" of file \"@/tail\"", "False"},
    // Keys: ASCII case ignored, "=" or ":", a comment cut at ";", outer blanks dropped.
    {"key \"name\" of file \"@/keys\"", "first"},
    {"key \"empty\" of file \"@/keys\" = \"\"", "True"},
    {"key \"comment\" of file \"@/keys\" = \"\"", "True"},
    {"key \"\" of file \"@/keys\"", "nameless"},
    {"key \"semi\" of file \"@/keys\"", "x"},
    {"key \"name2\" of file \"@/keys\"", "x"},
    {"key \"key\" of section \"Win\" of file \"@/crlf\"", "value"},
    {"key \"k\" of section \"S\" of file \"@/utf16\"", "\xC3\xA9"},
    // Never read, never opened.
    {"exists key \"x\" of file \"/proc/kmsg\"", "False"},
    {"exists section \"x\" of file \"/proc/kmsg\"", "False"},
};

class FileSections : public fileanswers::LocaleTable<ConfigurationFiles> {};

TEST_P(FileSections, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Sections, FileSections, fileanswers::InEveryLocale(sections));

TEST(FileSectionBounds, AHeaderRightAfterAHeaderLeavesASectionWithoutLines) {
    const Testing::TemporaryFolder folder;
    const file value =
        FileOfWorld(AsPlainInspectorString(ConstData(folder.WriteFile("f", "[A]\n[B]\nk=v\n"))));
    const file_section a = section_of_file(AsPlainInspectorString(ConstData("A")), Of{}, value);
    EXPECT_EQ(a.Start(), 4u);
    EXPECT_EQ(a.End(), 0u);
    const file_section b = section_of_file(AsPlainInspectorString(ConstData("b")), Of{}, value);
    EXPECT_EQ(b.Start(), 8u);
    EXPECT_EQ(b.End(), 12u);
}

TEST(FileSectionBounds, TheRefusedFileIsNeverOpened) {
    const file kmsg = FileOfWorld(AsPlainInspectorString(ConstData("/proc/kmsg")));
    EXPECT_TRUE(DoNotReadFile(kmsg));
}

} // namespace
