// Tests of the UTF-8 record through writers, readers and files.
#include "foundation/formats/url/UTF8Record.h"

#include "foundation/formats/url/tests/URLTestText.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace URLTestText;

// Counts the writes it gets and collects their bytes.
class CollectingWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        ++writes;
        bytes_ += MakeString(bytes);
        return *this;
    }
    int writes = 0;
    std::string bytes_;
};

std::string Record(const std::string& text) {
    CollectingWriter writer;
    WriteUTF8File(Ref(text), writer);
    return writer.bytes_;
}

std::string ReadRecord(const std::string& bytes) {
    ConstDataReader reader{ConstData(bytes)};
    return Str(ReadUTF8File(reader).Ref());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(UTF8RecordTest, WritesTheRecordInFiveWrites) {
    CollectingWriter writer;
    WriteUTF8File(U8("abc"), writer);
    EXPECT_EQ(writer.writes, 5);
    EXPECT_EQ(writer.bytes_, std::string("[\0\0\0\x04]abc\0", 10));
    EXPECT_EQ(ReadRecord(writer.bytes_), "abc");
    EXPECT_EQ(Record(""), std::string("[\0\0\0\x01]\0", 7));
    EXPECT_EQ(ReadRecord(Record("")), "");
}

TEST(UTF8RecordTest, TextLimitIs1022Bytes) {
    const std::string longest(1022, 'x');
    EXPECT_EQ(ReadRecord(Record(longest)), longest);
    CollectingWriter writer;
    EXPECT_THROW(WriteUTF8File(Ref(std::string(1023, 'x')), writer), FormatError);
    EXPECT_EQ(writer.writes, 0);
}

TEST(UTF8RecordTest, ReaderTakesExactlyOneRecord) {
    const std::string bytes = Record("one") + Record("two");
    ConstDataReader reader{ConstData(bytes)};
    EXPECT_EQ(Str(ReadUTF8File(reader).Ref()), "one");
    EXPECT_EQ(Str(ReadUTF8File(reader).Ref()), "two");
    EXPECT_TRUE(reader.Finished());
}

TEST(UTF8RecordTest, CountsOfZeroAndWithoutTerminatorAreRead) {
    EXPECT_EQ(ReadRecord(std::string("[\0\0\0\0]", 6)), "");
    // The last byte is dropped only when it is 00.
    EXPECT_EQ(ReadRecord(std::string("[\0\0\0\x03]abc", 9)), "abc");
}

TEST(UTF8RecordTest, MalformedRecordsAreRefused) {
    struct Case {
        std::string bytes;
        bool formatError; // otherwise the reader runs out (NoMoreData)
    };
    const Case cases[] = {
        {std::string("(\0\0\0\x01]\0", 7), true},
        {std::string("[\0\0\0\x01)\0", 7), true},
        {std::string("[\0\0\x04\x00]", 6), true},     // count 1024
        {std::string("[\xff\xff\xff\xff]", 6), true}, // count far too large
        {std::string("", 0), false},
        {std::string("[\0\0", 3), false},
        {std::string("[\0\0\0\x04]", 6), false},
        {std::string("[\0\0\0\x04]ab", 8), false},
    };
    for (const Case& c : cases) {
        if (c.formatError) {
            EXPECT_THROW(ReadRecord(c.bytes), FormatError) << c.bytes.size();
        } else {
            EXPECT_THROW(ReadRecord(c.bytes), NoMoreData) << c.bytes.size();
        }
    }
}

TEST(UTF8RecordFileTest, WritesReadsAndReplacesAFile) {
    const Testing::TemporaryFolder folder;
    const FileLocation location(Ref(folder.Child("state")));
    WriteUTF8File(U8("first \xc3\xa9"), location);
    EXPECT_EQ(ReadFile(folder.Child("state")), Record("first \xc3\xa9"));
    EXPECT_EQ(Str(ReadUTF8File(location).Ref()), "first \xc3\xa9");
    WriteUTF8File(U8("second"), location);
    EXPECT_EQ(Str(ReadUTF8File(location).Ref()), "second");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(UTF8RecordFileTest, TooLongTextLeavesTheOldFileAlone) {
    const Testing::TemporaryFolder folder;
    const FileLocation location(Ref(folder.Child("state")));
    WriteUTF8File(U8("kept"), location);
    EXPECT_THROW(WriteUTF8File(Ref(std::string(1023, 'x')), location), FormatError);
    EXPECT_EQ(Str(ReadUTF8File(location).Ref()), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(UTF8RecordFileTest, MissingShortAndMalformedFilesGiveErrors) {
    const Testing::TemporaryFolder folder;
    EXPECT_THROW(ReadUTF8File(FileLocation(Ref(folder.Child("missing")))), FileNotFoundError);
    folder.WriteFile("short", std::string("[\0\0\0\x09]abc", 9));
    EXPECT_THROW(ReadUTF8File(FileLocation(Ref(folder.Child("short")))), EndOfFileError);
    folder.WriteFile("bad", "not a record");
    EXPECT_THROW(ReadUTF8File(FileLocation(Ref(folder.Child("bad")))), FormatError);
    EXPECT_THROW(WriteUTF8File(U8("x"), FileLocation(Ref(folder.Child("no/such/folder")))),
                 FileNotFoundError);
}

} // namespace
