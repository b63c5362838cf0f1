// The initialisation info: its base directory, the support files read in the order of their
// sets, the look-ups of well-known and translation files, the default settings, the persistent
// data, and support files that the limit of one frame leaves out.
#include "agent/ui/messages/InitializationInfo.h"

#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/UIFrames.h"
#include "agent/ui/messages/tests/MessagesTestSupport.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace uimessagestests;

namespace {

FileTransfer Named(const char* name, const char* folder = "") {
    return FileTransfer(U8("x"), FileName(EncodingCast<UStringRef<UTF8>>(name)),
                        FileName(EncodingCast<UStringRef<UTF8>>(folder)));
}

std::string NameOf(const FileTransfer* file) {
    return file ? Str(file->name.NameURef()) + "|" + Str(file->subfolder.NameURef()) : "null";
}

InitializationInfo With(std::vector<FileTransfer> files) {
    InitializationInfo info;
    info.supportFiles = std::move(files);
    return info;
}

class SupportFiles : public ::testing::Test {
protected:
    FileLocation Write(const std::string& name, const std::string& content) {
        return FileLocation(View(folder.WriteFile(name, content)));
    }
    Testing::TemporaryFolder folder;
};

} // namespace

TEST(InitializationInfo, TheBaseDirectoryIsTheSessionsFolder) {
    const InitializationInfo byDefault({}, {}, FileLocation(), U8("s1"), InitialUISettings());
    EXPECT_EQ(Str(byDefault.baseDirectory.PathRef()),
              Str(UISessionDefaultDirectory(U8("s1")).PathRef()));
    EXPECT_EQ(Str(byDefault.baseDirectory.Name().NameURef()), ".s1");
    const InitializationInfo given({}, {}, FileLocation(U8("/var/ui")), U8("s2"),
                                   InitialUISettings());
    EXPECT_EQ(Str(given.baseDirectory.PathRef()), "/var/ui/.s2");
}

TEST(InitializationInfo, TheDefaultSettings) {
    const InitializationInfo info;
    const InitialUISettings& s = info.settings;
    EXPECT_EQ(s.balloonMode, 1u);
    EXPECT_EQ(s.trayMode, 2u);
    EXPECT_TRUE(s.hasMainDialog);
    EXPECT_TRUE(s.allowSnooze);
    EXPECT_TRUE(s.displaySingleActionSummary);
    EXPECT_FALSE(s.alwaysTopmost || s.useLocale || s.useActivityTracking || s.actionRunningTray ||
                 s.hideProgressTab || s.persistRunningMessage || s.topmostRunningMessage ||
                 s.vupv3Enable);
    EXPECT_EQ(s.historyMode + s.techHistoryMode + s.mainDialogMinWidth + s.mainDialogMinHeight +
                  s.vupv2Mode,
              0u);
    EXPECT_EQ(s.remindInterval, TimeInterval());
    EXPECT_EQ(s.idleThreshold, TimeInterval());
    EXPECT_FALSE(s.remindTime || s.maxHistoryAge || s.maxTechHistoryAge || s.initialTabID ||
                 s.selfServiceApp);
    EXPECT_TRUE(info.supportFiles.empty());
    EXPECT_TRUE(info.baseDirectory.IsEmpty());
    // A document without settings reads back these defaults.
    const auto read = ReceivedOne<InitializationInfo, ClientToUIMessage>(
        ClientDocument("<InitializationInfo></InitializationInfo>"));
    EXPECT_EQ(read.settings.trayMode, 2u);
    EXPECT_TRUE(read.settings.allowSnooze);
}

TEST(InitializationInfo, LookUpsIgnoreCaseAndSeeTopLevelFilesOnly) {
    const InitializationInfo info =
        With({Named("_BRAND.xlat", "sub"), Named("_Brand.XLAT"), Named("_brand.xlat"),
              Named("_clientui.ico", "icons"), Named("_NoSelection.html"),
              Named("_currentdashboard.html"), Named("_currentTechnician.html")});
    EXPECT_EQ(NameOf(info.BrandTranslation()), "_Brand.XLAT|");
    EXPECT_EQ(NameOf(info.BrandIcon()), "null");
    EXPECT_EQ(NameOf(info.NoSelectionPage()), "_NoSelection.html|");
    EXPECT_EQ(NameOf(info.Dashboard()), "_currentdashboard.html|");
    EXPECT_EQ(NameOf(info.TechnicianPage()), "_currentTechnician.html|");
    const InitializationInfo none;
    EXPECT_EQ(NameOf(none.BrandTranslation()), "null");
    EXPECT_EQ(NameOf(none.GeneralLocalization(U8("fr"), U8("de"))), "null");
}

TEST(InitializationInfo, TranslationsAreAskedForTheLanguageThenItsFallback) {
    const InitializationInfo both =
        With({Named("_brandfr.xlat"), Named("_brandfr_FR.xlat"), Named("fr.xlat"),
              Named("fr_FR.xlat"), Named("_brand.xlat")});
    EXPECT_EQ(NameOf(both.LocalizedBrandTranslation(U8("fr_FR"), U8("fr"))), "_brandfr_FR.xlat|");
    EXPECT_EQ(NameOf(both.GeneralLocalization(U8("fr_FR"), U8("fr"))), "fr_FR.xlat|");
    const InitializationInfo fallback = With({Named("_brandfr.xlat"), Named("fr.xlat")});
    EXPECT_EQ(NameOf(fallback.LocalizedBrandTranslation(U8("fr_FR"), U8("fr"))), "_brandfr.xlat|");
    EXPECT_EQ(NameOf(fallback.GeneralLocalization(U8("fr_FR"), U8("fr"))), "fr.xlat|");
    // An empty language is not asked: the fallback alone, or nothing (not "_brand.xlat").
    EXPECT_EQ(NameOf(fallback.LocalizedBrandTranslation(U8(""), U8("fr"))), "_brandfr.xlat|");
    EXPECT_EQ(NameOf(both.LocalizedBrandTranslation(U8(""), U8(""))), "null");
    EXPECT_EQ(NameOf(both.GeneralLocalization(U8(""), U8(""))), "null");
    // The texts are used as they are.
    const InitializationInfo german = With({Named("de.xlat"), Named("_brandde.xlat")});
    EXPECT_EQ(NameOf(german.GeneralLocalization(U8("de"), U8(""))), "de.xlat|");
    EXPECT_EQ(NameOf(german.LocalizedBrandTranslation(U8("de"), U8(""))), "_brandde.xlat|");
    EXPECT_EQ(NameOf(german.GeneralLocalization(U8(" de"), U8(""))), "null");
}

TEST(InitializationInfo, CopyPersistentDataKeepsTheSupportFiles) {
    InitializationInfo target = With({Named("a"), Named("b")});
    InitializationInfo source = With({Named("c")});
    source.baseDirectory = FileLocation(U8("/base"));
    source.settings.trayMode = 0;
    source.settings.initialTabID = CopiedUString<UTF8>(U8("tab"));
    target.CopyPersistentData(source);
    EXPECT_EQ(Str(target.baseDirectory.PathRef()), "/base");
    EXPECT_EQ(target.settings.trayMode, 0u);
    ASSERT_TRUE(target.InitialTabID());
    EXPECT_EQ(Str(target.InitialTabID()->Ref()), "tab");
    ASSERT_EQ(target.supportFiles.size(), 2u);
    EXPECT_EQ(NameOf(&target.supportFiles[1]), "b|");
}

TEST_F(SupportFiles, AreReadInTheOrderOfTheirSets) {
    const SupportFileSet files = {Write("b.html", "B"), Write("a.xlat", "A")};
    std::filesystem::create_directories(folder.Child("pages"));
    const SupportFileInFolderSet inFolders = {{Write("pages/c.html", "C"), FileName(U8("pages"))}};
    const InitializationInfo info(files, inFolders, FileLocation(), U8("s"), InitialUISettings());
    ASSERT_EQ(info.supportFiles.size(), 3u);
    EXPECT_EQ(NameOf(&info.supportFiles[0]), "a.xlat|");
    EXPECT_EQ(NameOf(&info.supportFiles[1]), "b.html|");
    EXPECT_EQ(NameOf(&info.supportFiles[2]), "c.html|pages");
    EXPECT_EQ(Str(info.supportFiles[2].content.Ref()), "Qw==\n");
    EXPECT_TRUE(info.LeftOutSupportFiles().empty());
    // Loading more keeps what is there.
    InitializationInfo more = info;
    more.LoadSupportFiles({Write("d", "D")}, {});
    EXPECT_EQ(more.supportFiles.size(), 4u);
    EXPECT_EQ(NameOf(&more.supportFiles[3]), "d|");
}

TEST_F(SupportFiles, AnUnreadableFileFailsTheConstruction) {
    const SupportFileSet files = {Write("a", "A"), FileLocation(View(folder.Child("missing")))};
    EXPECT_THROW(InitializationInfo(files, {}, FileLocation(), U8("s"), InitialUISettings()),
                 FileNotFoundError);
}

TEST_F(SupportFiles, AFileThatWouldOutgrowAFrameIsLeftOut) {
    const SupportFileSet files = {Write("a.xlat", "small a"),
                                  Write("b.html", std::string(3 << 20, 'b')),
                                  Write("c.ico", "small c")};
    const InitializationInfo info(files, {}, FileLocation(), U8("s"), InitialUISettings());
    ASSERT_EQ(info.supportFiles.size(), 2u);
    EXPECT_EQ(NameOf(&info.supportFiles[0]), "a.xlat|");
    EXPECT_EQ(NameOf(&info.supportFiles[1]), "c.ico|");
    ASSERT_EQ(info.LeftOutSupportFiles().size(), 1u);
    EXPECT_EQ(Str(info.LeftOutSupportFiles()[0].NameURef()), "b.html");
    EXPECT_LE(ConvertToXML(info).SizeInUnits(), cMaxUIFrameLength);
}

TEST_F(SupportFiles, FilesUpToTheLimitAreKept) {
    // Two files of which each fits alone but not both: the first is kept.
    const std::string half(900000, 'h');
    const SupportFileSet files = {Write("one", half), Write("two", half)};
    const InitializationInfo info(files, {}, FileLocation(), U8("s"), InitialUISettings());
    ASSERT_EQ(info.supportFiles.size(), 1u);
    EXPECT_EQ(NameOf(&info.supportFiles[0]), "one|");
    ASSERT_EQ(info.LeftOutSupportFiles().size(), 1u);
    const std::size_t length = ConvertToXML(info).SizeInUnits();
    EXPECT_LE(length, cMaxUIFrameLength);
    EXPECT_GT(length, cMaxUIFrameLength / 2);
}
