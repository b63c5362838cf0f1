// A small world for advice-list tests: sites that are or are not action sites, content files in
// a temporary folder, notations kept in memory, a list installed as the process's advice list and
// the recording managers.
#pragma once

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/tests/RecordingManagers.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct TestSite : QuietMessageFileOwner {
    explicit TestSite(std::string locator, bool action = true)
        : locator(std::move(locator)), action(action) {}
    bool IsActionSite() const override { return action; }
    bool IsCustomSite() const override { return custom; }
    UStringRef<UTF8> SiteLocatorText() const override {
        const auto* begin = reinterpret_cast<const UTF8::Unit*>(locator.data());
        return UStringRef<UTF8>(begin, begin + locator.size());
    }
    std::string locator;
    bool action;
    bool custom = false;
};

// Notations that start as new ones and are not read back; each write is recorded as
// "write {index}" (or fails while `failWrites` is set), and a stored action state can be given to
// every record read.
struct MemoryNotations : NotationFileDouble {
    MemoryNotations(std::vector<std::string>& writes, const std::uint16_t& actionFlags,
                    const bool& failWrites)
        : writes(writes), actionFlags(actionFlags), failWrites(failWrites) {}
    // Writes that never fail.
    MemoryNotations(std::vector<std::string>& writes, const std::uint16_t& actionFlags)
        : MemoryNotations(writes, actionFlags, neverFail) {}
    static constexpr bool neverFail = false;
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation& notation, std::uint32_t) override {
        notation.GetActionState().m_actionFlags = actionFlags;
    }
    void Write(const Notation&, std::uint32_t index) override {
        if (failWrites) throw std::runtime_error("no space left");
        writes.push_back("write " + std::to_string(index));
    }
    std::vector<std::string>& writes;
    const std::uint16_t& actionFlags;
    const bool& failWrites;
};

class AdviceListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NotationFile::SetFactory([this](MessageFile&) {
            return std::make_unique<MemoryNotations>(notationWrites, storedActionFlags,
                                                     notationWritesFail);
        });
        list = std::make_unique<ContentAdviceList>();
        AdviceList::Install(list.get());
    }
    void TearDown() override {
        list.reset();
        AdviceList::Install(nullptr);
        files.clear();
        NotationFile::SetFactory({});
    }

    // A site that outlives the test's content files.
    TestSite& AddSite(const std::string& locator, bool action = true) {
        return sites.emplace_back(locator, action);
    }
    // A content file of `site` holding `content`, known and not missing.
    MessageFile& AddFile(TestSite& site, const std::string& name, const std::string& content = "") {
        const std::string path = folder.WriteFile(name, content);
        files.push_back(std::make_unique<MessageFile>(
            site, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()))));
        files.back()->SetFileMissing(false);
        return *files.back();
    }
    // Appends a complete entry of `file` (whose entries must be the last ones) with `flags`, the
    // parent at `parentIndex` (none: itself) and the byte range.
    std::uint32_t Add(MessageFile& file, MessageFlags flags, std::uint64_t id,
                      MessageLocation::Range range = {0, 0},
                      std::uint32_t parentIndex = ContentAdviceList::noIndex) {
        const std::uint32_t index = list->Count();
        if (index == 0 || &(*list)[index - 1].File() != &file) list->StartFile(file);
        NewAdvice advice;
        advice.range = range;
        advice.id = id;
        list->AdviceStart(file, index,
                          parentIndex == ContentAdviceList::noIndex ? index : parentIndex, advice);
        list->AdviceEnd(index, range.end, flags);
        return index;
    }

    Testing::TemporaryFolder folder;
    std::vector<std::string> notationWrites;
    std::uint16_t storedActionFlags = ActionState::constrained;
    bool notationWritesFail = false;
    RecordingManagers managers;
    std::deque<TestSite> sites;
    std::vector<std::unique_ptr<MessageFile>> files;
    std::unique_ptr<ContentAdviceList> list;
};
