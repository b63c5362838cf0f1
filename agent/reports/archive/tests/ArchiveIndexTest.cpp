// The archive index text: golden head and entry, the index of no file sets, and file-set lines.
#include "agent/reports/archive/ArchiveIndex.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the index into a string and compares the complete text, so field order, CRLF line ends
// and blank lines are all fixed by these tests. The helper Index runs the writers in their
// required order: head, one entry per file, closing. The golden test repeats this under two
// locales, because the dates and digits must not change with the process locale.
const std::string head = "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/x-directory2; boundary=\"===\"\r\n"
                         "Unique-ID: 1000\r\n"
                         "Archive-Size: 5\r\n";
const std::string date = "Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n";

SettingItem Set(const std::string& name, const std::string& value) {
    return SettingItem{CopiedUString<UTF8>(StdToUTF8Ref(name)),
                       CopiedUString<UTF8>(StdToUTF8Ref(value))};
}

// The receiver appends to `out` and is started before the first writer uses it. With no items, the
// closing boundary follows the head directly.
std::string Index(const ArchiveIndexHead& indexHead, const std::vector<STDFileItem>& items) {
    std::string out;
    StringReceiver receiver(out);
    receiver.Start();
    WriteIndexHead(receiver, indexHead);
    for (const auto& item : items)
        OutputEntry(receiver, item, IANANamedTextEncoding("UTF-8"));
    WriteIndexClosing(receiver);
    return out;
}

class ArchiveIndex : public ::testing::TestWithParam<const char*> {};

TEST_P(ArchiveIndex, GoldenIndexOfOneFile) {
    Testing::ScopedLocale locale;
    // A machine without the locale skips the case instead of failing it.
    if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    // Repeated bytes make the hex easy to predict: 20 bytes of 0x11 print as forty "1" digits, and
    // 32 bytes of 0x22 as sixty-four "2" digits.
    const std::string sha1(20, '\x11');
    const std::string sha256(32, '\x22');
    // Instant counts microseconds, so 86400 * 1000000 is one day after the epoch and prints as
    // Fri, 02 Jan 1970. In the URL the bare parentheses become %28 and %29, while the existing %20
    // is kept and not escaped a second time.
    const STDFileItem item(STDFileItem::ClientFileType(),
                           URL(U8("file:///var/log/sys%20log(1).txt")), U8("Logs_0_syslog1.txt"),
                           Instant(86400LL * 1000000), 5,
                           {OpenSSLHashValue(ConstData(std::string_view(sha1)), nidSHA1),
                            OpenSSLHashValue(ConstData(std::string_view(sha256)), nidSHA256)},
                           ManyVersion{}, ManyVersion{}, U8(""));
    ArchiveIndexHead indexHead;
    indexHead.computerId = 1000;
    indexHead.archiveSize = 5;
    // Only "Logs" gets a FileSet line. The names "_hidden" and "a..b" are left out of the expected
    // text, without an error.
    indexHead.fileSets = {Set("Logs", "/var/log/*.txt"), Set("_hidden", "/x"), Set("a..b", "/y")};
    // SHA-1 goes on the HASH line and SHA-256 on HASHINFO with its name in front. The head's date
    // was never set and prints as the epoch.
    EXPECT_EQ(Index(indexHead, {item}), head + "SendAll: 0\r\n" + date +
                                            "FileSet-Logs: /var/log/*.txt\r\n"
                                            "\r\n"
                                            "--===\r\n\r\n"
                                            "URL: file:///var/log/sys%20log%281%29.txt\r\n"
                                            "UTF8URL: file:///var/log/sys%20log%281%29.txt\r\n"
                                            "NAME: Logs_0_syslog1.txt\r\n"
                                            "UTF8NAME: Logs_0_syslog1.txt\r\n"
                                            "SIZE: 5\r\n"
                                            "TYPE: FILE\r\n"
                                            "HASH: " +
                                            std::string(40, '1') +
                                            "\r\n"
                                            "HASHINFO: sha256," +
                                            std::string(64, '2') +
                                            "\r\n"
                                            "MODIFIED: Fri, 02 Jan 1970 00:00:00 +0000\r\n"
                                            "\r\n"
                                            "--===--\r\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, ArchiveIndex, ::testing::Values("C", "C.UTF-8"));

TEST(ArchiveIndexText, NoFileSetsAndOverSize) {
    ArchiveIndexHead indexHead;
    indexHead.computerId = 1000;
    indexHead.archiveSize = 5;
    // Being over size adds a line between Archive-Size and SendAll, so the position matters as
    // well as the text.
    indexHead.overSize = true;
    indexHead.sendAll = 1;
    EXPECT_EQ(Index(indexHead, {}),
              head + "MaxArchiveSize: Exceeded\r\nSendAll: 1\r\n" + date + "\r\n--===--\r\n");
}

} // namespace
