// The stream utilities: safe sub-locations, the percent decoder in any chunking and the
// appending file sink's roll-back.
#include "agent/settings/utilities/FileAppendingDataSink.h"
#include "agent/settings/utilities/PercentDecoder.h"
#include "agent/settings/utilities/SafeSubLocation.h"

#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::string PathOf(const FileLocation& location) {
    return EncodingCast<std::string>(UStringRef<UTF8>(location.GetDisplayPath()));
}

TEST(MakeSafeSubLocationTest, PathsNeverLeaveTheBase) {
    const std::pair<std::string, std::string> cases[] = {
        {"../../etc/passwd", "/base/etc/passwd"},
        {"a/../../b", "/base/b"},
        {"a\\b/./c", "/base/a/b/c"},
        {"/abs", "/base/abs"},
        {"", "/base"},
        {".", "/base"},
        {std::string("a\0b", 3), "/base/a"},
        {"a//b", "/base/a/b"},
        {"a/b/..", "/base/a"},
        {"..\\..\\x", "/base/x"},
        {"caf\xc3\xa9/..x", "/base/caf\xc3\xa9/..x"},
        {"..", "/base"},
        {"a", "/base/a"},
        {"...", "/base/..."},
        {".x", "/base/.x"},
        {"x.", "/base/x."},
        {std::string("a\0", 2), "/base/a"},
        {std::string("\0a", 2), "/base"},
        {"a\\", "/base/a"},
        {"/", "/base"},
        {"caf\xc3\xa9", "/base/caf\xc3\xa9"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const auto& [path, expected] : cases)
            EXPECT_EQ(
                PathOf(MakeSafeSubLocation(At("/base"), EncodingCast<UStringRef<UTF8>>(path))),
                expected)
                << path << " " << locale;
    }
}

class Recorder : public DataReceiver {
public:
    void Start() override { text.clear(); }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
        ++pieces;
    }
    void ReceiveEnd() override { ended = true; }
    using DataReceiver::Receive;

    std::string text;
    int pieces = 0;
    bool ended = false;
};

std::string Decode(const std::vector<std::string>& chunks) {
    Recorder out;
    PercentDecoder decoder;
    decoder(out).Start();
    for (const std::string& chunk : chunks)
        decoder.Receive(ConstData(std::string_view(chunk)));
    decoder.ReceiveEnd();
    EXPECT_TRUE(out.ended);
    return out.text;
}

TEST(PercentDecoderTest, CodesAcrossChunksAndMalformedCodes) {
    EXPECT_EQ(Decode({"a%4", "1b"}), "aAb");
    EXPECT_EQ(Decode({"%4", "g"}), "%4g");
    EXPECT_EQ(Decode({"%%41"}), "%A");
    EXPECT_EQ(Decode({"%"}), "%");
    EXPECT_EQ(Decode({"%4"}), "%4");
    EXPECT_EQ(Decode({"%", "4", "1"}), "A");
    EXPECT_EQ(Decode({"%", "41"}), "A");
    EXPECT_EQ(Decode({"%", "4g"}), "%4g");
    EXPECT_EQ(Decode({"%", "%41"}), "%A");
    EXPECT_EQ(Decode({"%4", "%41"}), "%4A");
    EXPECT_EQ(Decode({"%e9%C3%a9 %zz %2"}), "\xe9\xc3\xa9 %zz %2");
    EXPECT_EQ(Decode({"%", ""}), "%");
}

TEST(PercentDecoderTest, AnyChunkingGivesTheOnePieceResult) {
    const std::string texts[] = {"a%41b%4%%4142%zz%4g%", "%%%41%4", "100%25 sure%2", "%4%41%"};
    for (const std::string& text : texts) {
        const std::string whole = Decode({text});
        for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1)
            for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2)
                EXPECT_EQ(Decode({text.substr(0, cut1), text.substr(cut1, cut2 - cut1),
                                  text.substr(cut2)}),
                          whole)
                    << text << " cut at " << cut1 << ", " << cut2;
    }
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(FileAppendingDataSinkTest, AnUnfinishedAppendIsCutAwayAndAFinishedOneStays) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("log", std::string(50, 'a'));
    {
        FileAppendingDataSink sink;
        DataReceiver& receiver = sink(At(path));
        receiver.Start();
        receiver.Receive(ConstData(std::string_view(std::string(100, 'b'))));
        EXPECT_EQ(Contents(path).size(), 150u);
    }
    EXPECT_EQ(Contents(path), std::string(50, 'a'));

    FileAppendingDataSink sink;
    DataReceiver& receiver = sink(At(path));
    receiver.Start();
    receiver.Receive(ConstData(std::string_view("tail")));
    receiver.ReceiveEnd();
    sink.Reset();
    EXPECT_EQ(Contents(path), std::string(50, 'a') + "tail");

    sink(At(folder.Child("new"))).Start();
    sink.Receive(ConstData(std::string_view("x")));
    sink(At(path));
    EXPECT_EQ(Contents(folder.Child("new")), "");
}

} // namespace
