// The notation store as the sites reach it: a store that does not restore or write rows says so,
// the file's store is found through the file and closed once the site database holds its
// notations, and the legacy conversions are refused until a service is installed.
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/text/streams/DataReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a content file creates, uses and drops its notation store, with doubles standing in
// for the real stores. The factory installed by the test decides which double a MessageFile gets,
// and the doubles report to a shared list of calls, so the test can see both what happened and in
// which order. RestoringStore also feeds bytes to a receiver, which shows that a restore reaches
// the checksum.
class ReadOnlyStore : public NotationFileDouble {
public:
    explicit ReadOnlyStore(std::vector<std::string>& calls) : calls_(calls) {}
    ~ReadOnlyStore() override { calls_.push_back("closed"); }
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
    void SiteDataContainsNotations() override { calls_.push_back("legacy file dropped"); }

private:
    std::vector<std::string>& calls_;
};

class RestoringStore : public ReadOnlyStore {
public:
    using ReadOnlyStore::ReadOnlyStore;
    void RestoreNotations(DataReceiver& checksum, std::uint32_t fileId, AdviceList&) override {
        // The id is narrowed to its low byte, so this record is exact for ids up to 255: id 7
        // gives 0, 0, 0, 7.
        const std::uint8_t record[] = {0, 0, 0, static_cast<std::uint8_t>(fileId)};
        checksum.Receive(ConstData(record, sizeof record));
    }
};

class CollectingReceiver : public DataReceiver {
public:
    void Start() override {}
    void Receive(ConstData bytes) override { received.append(bytes.begin(), bytes.end()); }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;
    std::string received;
};

TEST(NotationStoreInterface, FileStoreRestoresWritesAndCloses) {
    // Declared before the file because the store still open at the end of the test appends to this
    // list when the file is destroyed.
    std::vector<std::string> calls;
    QuietMessageFileOwner site;
    MessageFile file(site, FileLocation(U8("/nowhere/a.zqv")), 10, Instant(0));
    file.SiteDataContainsNotations();
    EXPECT_TRUE(calls.empty()) << "no store was open";

    // The factory captures this by reference and reads it at creation time, so changing it later
    // switches the kind of store without installing a new factory.
    bool restoring = false;
    NotationFile::SetFactory([&](MessageFile&) -> std::unique_ptr<NotationFile> {
        if (restoring) return std::make_unique<RestoringStore>(calls);
        return std::make_unique<ReadOnlyStore>(calls);
    });
    CollectingReceiver checksum;
    EXPECT_THROW(NotationFile::RestoreNotations(file, checksum, 3, AdviceList::TheAdviceList()),
                 NoNotationStore);
    EXPECT_THROW(file.GetNotationFile().WriteNotations(3, true), NoNotationStore);
    // The store hears of the change before it is destroyed, hence the order of the two entries
    // expected below.
    file.SiteDataContainsNotations();
    EXPECT_FALSE(file.HasNotationFile());
    EXPECT_EQ(calls, (std::vector<std::string>{"legacy file dropped", "closed"}));

    restoring = true;
    NotationFile::RestoreNotations(file, checksum, 7, AdviceList::TheAdviceList());
    // The explicit length is needed because the literal starts with NUL bytes and would otherwise
    // give an empty string.
    EXPECT_EQ(checksum.received, std::string("\0\0\0\7", 4));
    // The installed lambda refers to locals of this test, so it must not stay behind for later
    // tests.
    NotationFile::SetFactory({});
}

TEST(NotationStoreInterface, LegacyConversionsNeedAnInstalledService) {
    NotationFaults faults;
    CollectingReceiver out;
    EXPECT_THROW(NotationFile::TransformNotations(nullptr, out, U8("site"), 5, 1, faults),
                 NoNotationStore);
}

} // namespace
