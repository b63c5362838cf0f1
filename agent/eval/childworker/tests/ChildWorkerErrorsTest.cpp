// The error family's texts and the mapping between errors and `error` headers in both directions.
#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/ErrorHeaders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace ChildWorker;
using MsgHeader = PipeInterface::MsgHeader;

namespace {

TEST(ChildWorkerErrorsTest, LogFormJoinsTheFieldsWithNothingElse) {
    const ChildDisconnected error(WhichProcess::Parent, "Manager.cpp", 77, 1234);
    EXPECT_EQ(
        error.toString(),
        "from: PARENT type: ChildDisconnected file: Manager.cpp line: 77 debugInfo: pid 1234");
    const ProtocolError child(WhichProcess::Child, "Worker.cpp", 5, "x");
    EXPECT_EQ(child.toString(),
              "from: CHILD type: ProtocolError file: Worker.cpp line: 5 debugInfo: x");
}

TEST(ChildWorkerErrorsTest, FixedDebugTexts) {
    errno = EPIPE;
    const WriteSyscallFailed bare(WhichProcess::Parent, "f", 1);
    EXPECT_EQ(bare.debugInfo(), "errno " + std::to_string(EPIPE) + " (Broken pipe)");
    EXPECT_EQ(bare.errorNumber(), EPIPE);

    const std::string data(300, 'd');
    errno = EIO;
    const WriteSyscallFailed quoted(WhichProcess::Parent, "f", 1, data.data(), data.size());
    EXPECT_EQ(quoted.debugInfo(), "errno " + std::to_string(EIO) + " (Input/output error) data [" +
                                      std::string(128, 'd') + "]");

    EXPECT_EQ(ShortWrite(WhichProcess::Child, "f", 1, 10, 4).debugInfo(),
              "bytes attempted 10 bytes actual 4");
    EXPECT_EQ(ShortWrite(WhichProcess::Child, "f", 1, 3, 1, "abc", 3).debugInfo(),
              "bytes attempted 3 bytes actual 1 data [abc]");
    EXPECT_EQ(MsgDataTooLong(WhichProcess::Parent, "f", 1, 65537).debugInfo(), "length 65537");
    EXPECT_EQ(Invalid(WhichProcess::Parent, "f", 1).type(), "Invalid");
    const char range[] = "abcdef";
    EXPECT_EQ(ProtocolError(WhichProcess::Parent, "f", 1, range + 1, range + 4).debugInfo(), "bcd");
}

TEST(ChildWorkerErrorsTest, StringToUint32) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
    };
    for (const Case& c :
         {Case{"0", true, 0}, Case{"007", true, 7}, Case{"4294967295", true, 4294967295u},
          Case{"", false, 0}, Case{"+1", false, 0}, Case{" 1", false, 0}, Case{"1.0", false, 0},
          Case{"4294967296", false, 0}, Case{"99999999999999999999", false, 0},
          Case{"-0", false, 0}}) {
        std::uint32_t value = 0;
        EXPECT_EQ(stringToUint32(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

MsgHeader ErrorHeader(const char* type, const char* line, const char* debugInfo) {
    MsgHeader header("error");
    header.addAttribute("type", type);
    header.addAttribute("file", "Worker.cpp");
    if (line) header.addAttribute("line", line);
    if (debugInfo) header.addAttribute("debugInfo", debugInfo);
    return header;
}

TEST(ChildWorkerErrorsTest, ExpectedReplyPassesAndAnotherNameIsAProtocolError) {
    EXPECT_NO_THROW(requireReply(MsgHeader("gotChunk"), "gotChunk"));
    try {
        requireReply(MsgHeader("gotChunk"), "waitingForChunk");
        FAIL();
    } catch (const ProtocolError& e) {
        EXPECT_TRUE(e.origin());
        EXPECT_EQ(e.debugInfo(), "expected: waitingForChunk actual: gotChunk");
    }
}

template <class E>
void ExpectChildError(const MsgHeader& header, std::uint32_t line, const std::string& info) {
    try {
        requireReply(header, "gotConfig");
        FAIL() << "no error";
    } catch (const E& e) {
        EXPECT_FALSE(e.origin());
        EXPECT_STREQ(e.file(), "Worker.cpp");
        EXPECT_EQ(e.line(), line);
        EXPECT_EQ(e.debugInfo(), info);
    }
}

TEST(ChildWorkerErrorsTest, ErrorHeadersBecomeTheChildsErrors) {
    ExpectChildError<ProtocolError>(ErrorHeader("ProtocolError", "12x", nullptr), 0, "");
    ExpectChildError<RequestHandlerThrew>(ErrorHeader("RequestHandlerThrew", "9", "boom"), 9,
                                          "boom");
    ExpectChildError<BadChildSettingName>(ErrorHeader("BadChildSettingName", "1", "n"), 1, "n");
    ExpectChildError<BadChildSettingValue>(ErrorHeader("BadChildSettingValue", "2", "v"), 2, "v");
}

TEST(ChildWorkerErrorsTest, OtherErrorTypesBecomeParentProtocolErrors) {
    try {
        requireReply(ErrorHeader("execError", "44", "No such file or directory"), "initSuccess");
        FAIL();
    } catch (const ProtocolError& e) {
        EXPECT_TRUE(e.origin());
        EXPECT_EQ(
            e.debugInfo(),
            "(type: execError file: Worker.cpp line: 44 debugInfo: No such file or directory)");
    }
}

// `header` as the child writes it, and what the parent reads back from that (nothing when the
// header did not fit); `size` receives the written size.
MsgHeader SentAndRead(const MsgHeader& header, std::size_t* size = nullptr) {
    HeaderBuilder built(header.getName());
    for (const auto& [n, v] : header.attributes())
        built.addAttribute(n, v);
    built.close();
    EXPECT_FALSE(built.overflowed());
    EXPECT_LE(built.size(), 256u);
    if (size) *size = built.size();
    MsgHeader back;
    if (built.overflowed()) return back;
    PipeInterface::parse(WhichProcess::Parent, std::string_view(built.data() + 1, built.size() - 3),
                         back);
    return back;
}

TEST(ChildWorkerErrorsTest, ErrorHeaderAlwaysFitsAndReadsBack) {
    const std::string hostile = "a\"b>c" + std::string(600, 'z');
    const RequestHandlerThrew error(WhichProcess::Child, "Worker.cpp", 3, hostile);
    std::size_t size = 0;
    const MsgHeader back = SentAndRead(MakeErrorHeader(error), &size);
    EXPECT_EQ(size, 256u);
    ASSERT_EQ(back.attributes().size(), 4u);
    EXPECT_EQ(back.attributes()[3].second.substr(0, 5), "a'b)c");
}

// However long the path of the source file that raised an error (a build in a deep folder), its
// header fits: the file keeps the end of its path, and type, line and the start of the debug
// information all arrive.
TEST(ChildWorkerErrorsTest, AnErrorFromALongSourcePathStillFitsItsHeader) {
    for (const std::size_t depth : {100u, 180u, 250u, 1000u}) {
        SCOPED_TRACE(depth);
        const std::string file = "/" + std::string(depth, 'd') + "/agent/eval/Worker.cpp";
        const RequestHandlerThrew error(WhichProcess::Child, file, 12, "disk full");
        try {
            requireReply(SentAndRead(MakeErrorHeader(error)), "gotChunk");
            ADD_FAILURE() << "no error";
        } catch (const RequestHandlerThrew& received) {
            EXPECT_EQ(received.line(), 12u);
            EXPECT_EQ(received.debugInfo(), "disk full");
            const std::string receivedFile = received.file();
            EXPECT_TRUE(file.ends_with(receivedFile)) << receivedFile;
            EXPECT_TRUE(receivedFile.ends_with("agent/eval/Worker.cpp")) << receivedFile;
        }
    }
}

TEST(ChildWorkerErrorsTest, CutDebugInfoEndsOnACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "\xC3\xA9"; // é
    const MsgHeader header = MakeErrorHeader(ProtocolError(WhichProcess::Child, "W.cpp", 1, text));
    const std::string& info = header.attributes()[3].second;
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.size() % 2, 0u);
    EXPECT_EQ(static_cast<unsigned char>(info.back()), 0xA9);
}

} // namespace
