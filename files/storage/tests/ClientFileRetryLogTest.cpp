// The retry log's lines, through the installed process-wide log.
#include "files/storage/ClientFileRetryLog.h"

#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> written;

void Capture(std::string_view line) {
    written.emplace_back(line);
}

FileLocation At(const char* path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(std::string(path)));
}

TEST(ClientFileRetryLogTest, TheInstalledLogWritesOneLinePerRetryReport) {
    const EntryWritingFileRetryLog log(&Capture);
    ClientFileRetryLog::Install(&log);
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        written.clear();
        const FileLocation a = At("/a");
        const FileLocation b = At("/b");
        ClientFileRetryLog::The().LogRetryFailure(U8("rename"), a, &b, 3);
        ClientFileRetryLog::The().LogRetrySuccess(U8("rename"), a, &b, 3);
        ClientFileRetryLog::The().LogRetrySuccess(U8("delete"), At("/var/caf\xc3\xa9"), nullptr, 2);
        EXPECT_EQ(written, (std::vector<std::string>{
                               "Retry error, attempt 3 failed for rename (/a ,/b)",
                               "Retry warning, attempt 3 succeeded for rename (/a ,/b)",
                               "Retry warning, attempt 2 succeeded for delete (/var/caf\xc3\xa9)",
                           }))
            << locale;
    }
    ClientFileRetryLog::Install(nullptr);
    written.clear();
    ClientFileRetryLog::The().LogRetryFailure(U8("rename"), At("/a"), nullptr, 3);
    EXPECT_TRUE(written.empty());
}

} // namespace
