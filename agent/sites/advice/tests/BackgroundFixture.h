// What the background evaluation tests share: a manual clock for every stopwatch, a site in a
// temporary storage folder with content files written as CR LF text, notations kept in memory,
// the agent's background services, and the agent log and the debug log as lines.
#pragma once

#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/main/AgentBackgroundServices.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeMark.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace BackgroundTesting {

// The manual clock: every TimeMark (and so every stopwatch) reads it; each reading moves it on
// by a microsecond, so that any work takes some time.
inline std::int64_t& ClockMicroseconds() {
    static std::int64_t now = 1'000'000'000;
    return now;
}
inline int ReadManualClock(clockid_t, timespec* now) {
    ++ClockMicroseconds();
    now->tv_sec = ClockMicroseconds() / 1'000'000;
    now->tv_nsec = (ClockMicroseconds() % 1'000'000) * 1000;
    return 0;
}
inline void Advance(TimeInterval by) {
    ClockMicroseconds() += by.Microseconds();
}

// A content message: headers, an empty line and a body, in CR LF.
inline std::string Message(const std::vector<std::string>& headers,
                           const std::string& body = "body") {
    std::string text;
    for (const std::string& header : headers)
        text += header + "\r\n";
    return text + "\r\n" + body + "\r\n";
}

// A multipart/digest of the given parts (each a message with its own content-type).
inline std::string Digest(const std::vector<std::string>& parts,
                          const std::vector<std::string>& headers = {}) {
    std::string text;
    for (const std::string& header : headers)
        text += header + "\r\n";
    text += "Content-Type: multipart/digest; boundary=\"bb\"\r\n\r\n";
    for (const std::string& part : parts)
        text += "--bb\r\n" + part;
    return text + "--bb--\r\n";
}

inline FakeOptionValues& Options() {
    static FakeOptionValues values;
    return values;
}

class Fixture : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_locale.Use(GetParam())) << GetParam();
        TimeMark::SetClockReader(&ReadManualClock);
        Options().boolean[23] = true; // side-lining on
        Options().numeric[6] = 2000;  // debug log detail
        Options().numeric[7] = 100'000'000;
        m_debugLog = m_storage.Path() + "/debug.log";
        Options().files[1] = m_debugLog;
        OptionsManager::InstallOptionValues(Options());
        EMsg::SetLogDetail(Options());
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(m_storage.Path())));
        ::mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0700);
        ContentLog::SetEntryWriter([this](std::string_view line) { m_log.emplace_back(line); });
        BackgroundServices::Install(&m_services);
        NotationFile::SetFactory([this](MessageFile&) {
            return std::make_unique<MemoryNotations>(m_notationWrites, m_actionFlags);
        });
        BackgroundAdviceEvaluation::SetComputerIDEvaluatorForTests({});
    }
    void TearDown() override {
        AdvicePool::DestroyAll();
        Site::DestroyAll();
        ContentAdviceList::ReleaseAll();
        InstallQuietBackground();
        NotationFile::SetFactory({});
        ContentLog::SetEntryWriter({});
        BackgroundAdviceEvaluation::SetComputerIDEvaluatorForTests({});
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        Options().numeric[6] = 0;
        EMsg::SetLogDetail(Options());
        TimeMark::SetClockReader(nullptr);
    }

    Site* MakeSite(const std::string& name, bool actionSite) {
        const SiteType type(actionSite, 0, U8(""), U8(""), false);
        Site* site = Site::CreateSite(type, URL(StdToUTF8Ref("http://relay:52311/cgi-bin/" + name)),
                                      StdToUTF8Ref(name), U8("a@b"));
        if (!site) throw std::runtime_error("no site " + name);
        return site;
    }
    std::string FolderOf(const Site& site) const {
        return reinterpret_cast<const char*>(
            StoragePath::SiteAdviceLocation(site.Name()).LibPath().begin());
    }
    // Writes the content file and adds it to the site (a new file: missing until merged).
    MessageFile* AddFile(Site& site, const std::string& name, const std::string& text) {
        const std::string path = FolderOf(site) + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return site.AddMessageFile(FileLocation(StdToUTF8Ref(path)));
    }
    void Rewrite(MessageFile& file, const std::string& text) {
        const std::string path = reinterpret_cast<const char*>(file.Location().LibPath().begin());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        // A different size or time: make the time differ as well.
        timespec times[2] = {{0, UTIME_NOW}, {123456, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    static AdvicePool& Pool() { return AdvicePool::The(); }
    static ContentAdviceList& List() { return ContentAdviceList::TheAdviceList(); }
    // Steps with an unlimited budget until the pass is finished (at most `steps` steps).
    static void RunPass(int steps = 50) {
        Pool().DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
        for (int i = 0; i < steps && !Pool().BackGroundAdviceEvaluationAtFirstSite(); ++i)
            Pool().DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    }
    // The entries of `file` in the list.
    static std::vector<MessageLocation*> EntriesOf(const MessageFile& file) {
        std::vector<MessageLocation*> entries;
        for (std::uint32_t i = 0; i < List().Count(); ++i)
            if (&List()[i].File() == &file) entries.push_back(&List()[i]);
        return entries;
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : m_log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    int CountLogged(const std::string& text) const {
        int count = 0;
        for (const std::string& line : m_log)
            if (line.find(text) != std::string::npos) ++count;
        return count;
    }
    std::string DebugLog() const {
        std::ifstream in(m_debugLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Testing::ScopedLocale m_locale;
    Testing::TemporaryFolder m_storage;
    std::string m_debugLog;
    std::vector<std::string> m_log;
    AgentBackgroundServices m_services{[] { return Instant::Now(); }};
    std::vector<std::string> m_notationWrites;
    std::uint16_t m_actionFlags = ActionState().m_actionFlags;
};

} // namespace BackgroundTesting
