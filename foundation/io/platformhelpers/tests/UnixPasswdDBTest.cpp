// User-database lookups: the results for a match, no match, a failed lookup and a failed
// allocation, the copies they hand out, and concurrent lookups in the system's database.
#include "foundation/io/platformhelpers/UnixPasswdDB.h"

#include "foundation/io/platformhelpers/UnixPasswdSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tests the user-database lookups against a fake source holding two known users, and finally
// against the real system database from eight threads. The fixture installs the fake globally
// before each of its tests and takes it out afterwards, so lookups reach it through the same path
// as the real one. Outputs are preset to recognisable values, which shows whether a lookup wrote
// to them or left them alone.
struct User {
    std::string name;
    uid_t uid;
    gid_t gid;
    std::string dir;
    std::string shell;
};

// A database of the given users whose lookups fail with `error` when it is set.
class FakePasswdSource : public UnixPlatform::PasswdSource {
public:
    // Compares whole names. `error` is returned only when no user matches; with its default 0 the
    // result is the "no such user" case of the C library calls.
    int FindByName(const char* name, passwd& entry, std::vector<char>& storage,
                   passwd*& found) override {
        for (const User& user : users)
            if (user.name == name) return Fill(user, entry, storage, found);
        found = nullptr;
        return error;
    }
    int FindByUid(uid_t uid, passwd& entry, std::vector<char>& storage, passwd*& found) override {
        for (const User& user : users)
            if (user.uid == uid) return Fill(user, entry, storage, found);
        found = nullptr;
        return error;
    }
    void* Allocate(std::size_t size) override {
        // Dirty memory, to show that the copy does not rely on the allocator zeroing it.
        if (failAllocation) return nullptr;
        void* block = std::malloc(size);
        if (block) std::memset(block, 0xA5, size);
        return block;
    }

    std::vector<User> users;
    int error = 0;
    bool failAllocation = false;

private:
    // Lays the strings out in the caller's storage at 0, 64, 128 and 192, as the real lookups keep
    // them outside the record. Each must fit its 64 bytes with its NUL, so at most 63 characters.
    int Fill(const User& user, passwd& entry, std::vector<char>& storage, passwd*& found) {
        storage.assign(256, 'Z');
        std::strcpy(storage.data(), user.name.c_str());
        std::strcpy(storage.data() + 64, user.dir.c_str());
        std::strcpy(storage.data() + 128, user.shell.c_str());
        std::strcpy(storage.data() + 192, "secret");
        entry = passwd{};
        entry.pw_name = storage.data();
        entry.pw_dir = storage.data() + 64;
        entry.pw_shell = storage.data() + 128;
        // The password and gecos fields get a visible value so that a test can tell that the copy
        // leaves them out.
        entry.pw_passwd = storage.data() + 192;
        entry.pw_gecos = storage.data() + 192;
        entry.pw_uid = user.uid;
        entry.pw_gid = user.gid;
        found = &entry;
        return 0;
    }
};

class UnixPasswdDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        // bob's empty home directory covers a string of length zero in the copy.
        source.users = {{"alice", 1001, 100, "/home/alice", "/bin/sh"},
                        {"bob", 1002, 101, "", "/bin/ksh"}};
        UnixPlatform::SetPasswdSource(&source);
    }
    // The installed pointer is not owned and `source` dies with the fixture, so it must be taken
    // out before a later test looks anything up.
    void TearDown() override { UnixPlatform::SetPasswdSource(nullptr); }

    FakePasswdSource source;
};

// The copy is one block from malloc or calloc, strings included, so a single free releases it and
// delete would not match.
struct FreeEntry {
    void operator()(passwd* entry) const { std::free(entry); }
};
using OwnedEntry = std::unique_ptr<passwd, FreeEntry>;

TEST_F(UnixPasswdDBTest, LookupUIDStoresTheIdOnAMatchOnly) {
    unsigned uid = 77;
    EXPECT_EQ(UNIXPasswdDB::lookupUID("bob", uid), 0);
    EXPECT_EQ(uid, 1002u);
    uid = 77;
    EXPECT_EQ(UNIXPasswdDB::lookupUID("carol", uid), -1);
    // A mere prefix of "alice" must not match.
    EXPECT_EQ(UNIXPasswdDB::lookupUID("alic", uid), -1);
    EXPECT_EQ(uid, 77u);
    // From here a missing user counts as a failed lookup: the same name that gave -1 now gives
    // EIO, and `uid` still stays as it was.
    source.error = EIO;
    EXPECT_EQ(UNIXPasswdDB::lookupUID("carol", uid), EIO);
    EXPECT_EQ(uid, 77u);
}

TEST_F(UnixPasswdDBTest, LookupPWHandsOutAnIndependentCopy) {
    passwd* raw = nullptr;
    ASSERT_EQ(UNIXPasswdDB::lookupPW("alice", &raw), 0);
    // Ownership moves to `byName`, which leaves `raw` free for the next lookup.
    const OwnedEntry byName(raw);
    EXPECT_STREQ(byName->pw_name, "alice");
    EXPECT_STREQ(byName->pw_dir, "/home/alice");
    EXPECT_STREQ(byName->pw_shell, "/bin/sh");
    EXPECT_EQ(byName->pw_uid, 1001u);
    EXPECT_EQ(byName->pw_gid, 100u);
    // Null although the fake's entry pointed at "secret": fields that are not copied stay zero.
    EXPECT_EQ(byName->pw_passwd, nullptr);
    EXPECT_EQ(byName->pw_gecos, nullptr);

    ASSERT_EQ(UNIXPasswdDB::lookupPW(1002u, &raw), 0);
    const OwnedEntry byId(raw);
    EXPECT_STREQ(byId->pw_name, "bob");
    EXPECT_STREQ(byId->pw_dir, "");

    // The variable's own address serves as a non-null mark that is never dereferenced; finding it
    // again shows that a miss does not touch the output.
    raw = reinterpret_cast<passwd*>(&raw);
    EXPECT_EQ(UNIXPasswdDB::lookupPW(4242u, &raw), -1);
    EXPECT_EQ(raw, reinterpret_cast<passwd*>(&raw));
}

TEST_F(UnixPasswdDBTest, AFailedCopyGivesOutOfMemoryAndNoEntry) {
    source.failAllocation = true;
    // Starts non-null, so the null found afterwards must have been stored by the failed lookup.
    passwd* raw = reinterpret_cast<passwd*>(&source);
    EXPECT_EQ(UNIXPasswdDB::lookupPW("alice", &raw), 12);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(UNIXPasswdDB::buildPW(nullptr), nullptr);
}

TEST(UnixPasswdDBSystem, ConcurrentLookupsInTheSystemDatabase) {
    // The starting values -2 and 99 differ from the expected 0, so a thread that stored nothing
    // would be noticed. Each thread writes only to its own elements, so the vectors need no lock.
    std::vector<int> results(8, -2);
    std::vector<unsigned> uids(8, 99);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                results[t] = UNIXPasswdDB::lookupUID("root", uids[t]);
                passwd* entry = nullptr;
                if (UNIXPasswdDB::lookupPW(0u, &entry) == 0) {
                    if (std::strcmp(entry->pw_name, "root") != 0) results[t] = -3;
                    // Each successful lookup hands over a block of its own, which has to be freed
                    // in every round.
                    std::free(entry);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < results.size(); ++t) {
        EXPECT_EQ(results[t], 0);
        EXPECT_EQ(uids[t], 0u);
    }
    unsigned uid = 5;
    // Any nonzero result will do, since systems differ in whether a missing user comes with an
    // error number.
    EXPECT_NE(UNIXPasswdDB::lookupUID("zel-no-such-user", uid), 0);
    EXPECT_EQ(uid, 5u);
}

} // namespace
