// The action history database: the schema of a new file and the upgrade of versions 1-3, the
// check of the first opening with the reset of damaged files, the rows and how their values are
// stored and read, the purge and its cutoff, the offer table, and values that hold SQL.
#include "agent/eval/history/ActionHistoryIO.h"

#include "agent/eval/history/tests/HistoryTestSupport.h"
#include "foundation/formats/sqlite/SQLiteError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

using namespace historytests;
using testing::ElementsAre;
using testing::StartsWith;

// Drives ActionHistoryIO against a real database file and then inspects that file with plain SQL,
// so that what is stored is checked apart from the class's own readers. An opening whose check
// passed leaves a mark that outlives the object; tests that swap the file's bytes and want the
// check to run again must call ForgetCheck() first. The damage tests start from the bytes of a
// full valid database and compare the backup with exactly what they wrote. Instants count
// microseconds, the database whole seconds, and this constant converts between them.
constexpr std::int64_t cSecond = 1000000;

Instant At(std::int64_t seconds) {
    return Instant(seconds * cSecond);
}

class ActionHistoryIOTest : public HistoryFixture {
protected:
    // Each call makes a new object on the same file and logger. A test that drops the result
    // closes the database in that same statement, before it looks at the file.
    std::unique_ptr<ActionHistoryIO> Open() {
        return std::make_unique<ActionHistoryIO>(Location(), logger);
    }
    // An action record with the given id and issue time, its texts made from the id.
    static void AddAction(ActionHistoryIO& history, std::uint64_t id, Instant issued,
                          bool offer = false) {
        // Each text carries the id, so a row mixed up with another action's shows in a comparison.
        // The flags are fixed except for the offer: with a user interface, not trivial, no group.
        const std::string n = std::to_string(id);
        history.CreatePerActionData(id, "issuer" + n, issued, "action " + n, "script " + n,
                                    "type" + n, "meta" + n, true, false, offer, false, "");
    }
    // A valid database of several pages, with actions and states; its bytes.
    std::string MakeFullDatabase() {
        {
            // The inner block ends the object, and with it its connection, before the bytes are
            // read below.
            const std::unique_ptr<ActionHistoryIO> history = Open();
            // 300 scripts of 200 characters are 60000 bytes, more than fourteen pages of 4096,
            // which leaves the damage tests enough pages to cut and overwrite.
            for (std::uint64_t id = 1; id <= 300; ++id) {
                history->CreatePerActionData(id, "issuer", At(1000 + id), "an action's name",
                                             std::string(200, 'x'), "sh", "", false, false, false,
                                             false, "");
                history->UpdatePerActionInstantiationState(id, 1, 1, At(2000 + id), 3, "Completed");
            }
        }
        return ReadBytes(path);
    }
    // Includes the SQL text of each entry, so a table made again with other columns differs even
    // where the names agree.
    std::vector<std::string> Schema() const {
        return Rows("select type, name, sql from sqlite_master order by type, name");
    }
};

// Every TEST_P below runs once for each of these two locale names.
INSTANTIATE_TEST_SUITE_P(Locales, ActionHistoryIOTest, ::testing::Values("C", "C.UTF-8"));

// ---- Schema ----

TEST_P(ActionHistoryIOTest, ANewFileGetsTheFourTablesAndFourIndexesAtVersionFour) {
    Open();
    // These eight entries are what later tests count with size() == 8. ACTION_HISTORY adds no
    // automatic index, because an INTEGER PRIMARY KEY is the rowid itself.
    EXPECT_THAT(Rows("select type, name from sqlite_master order by type, name"),
                ElementsAre("index|ix_pkoffers", "index|ix_pkstate", "index|ix_pktime",
                            "index|ix_pkuser", "table|ACTION_HISTORY", "table|ACTION_STATE_HISTORY",
                            "table|ACTION_USER_RESPONSE_HISTORY", "table|OFFERS"));
    // The last four columns carry defaults because they may be added to a table that already holds
    // rows, and SQLite refuses to add a NOT NULL column without one. The fields are name, type,
    // not-null, default and key position.
    EXPECT_THAT(Rows("select name, type, \"notnull\", dflt_value, pk from "
                     "pragma_table_info('ACTION_HISTORY')"),
                ElementsAre("ActionID|INTEGER|1|NULL|1", "IssuerName|TEXT|1|NULL|0",
                            "IssuedTime|INTEGER|1|NULL|0", "ActionName|TEXT|1|NULL|0",
                            "Script|TEXT|1|NULL|0", "ScriptType|TEXT|1|NULL|0",
                            "HadUserInterface|INTEGER|1|NULL|0", "Trivial|INTEGER|1|NULL|0",
                            "IsOffer|INTEGER|1|0|0", "IsGroup|INTEGER|1|0|0", "SubIDs|TEXT|1|''|0",
                            "MetaData|TEXT|1|''|0"));
    EXPECT_THAT(Rows("select name, \"unique\" from pragma_index_list('OFFERS')"),
                ElementsAre("ix_pkoffers|1"));
    // The time index must not be unique: several actions can be issued within the same second.
    EXPECT_THAT(Rows("select name, \"unique\" from pragma_index_list('ACTION_HISTORY')"),
                ElementsAre("ix_pktime|0"));
    EXPECT_THAT(Rows("pragma user_version"), ElementsAre("4"));
    EXPECT_EQ(Mode(path), 0600);
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_TRUE(Checked());

    const std::vector<std::string> schema = Schema();
    // Without this the second opening would skip the check; with it, the check runs on a file the
    // class made itself and must find nothing to reset.
    ForgetCheck();
    Open();
    EXPECT_EQ(Schema(), schema);
    EXPECT_THAT(Rows("pragma user_version"), ElementsAre("4"));
    EXPECT_FALSE(std::ifstream(backup).good());
}

TEST_P(ActionHistoryIOTest, AnExistingFileIsNarrowedToItsOwner) {
    // SQLite takes a file of zero bytes for an empty database, so only the mode is at stake here.
    WriteBytes(path, "");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    Open();
    EXPECT_EQ(Mode(path), 0600);
}

// Versions 1-3 gain the columns they lack, with their defaults for the rows they hold.
TEST_P(ActionHistoryIOTest, OlderVersionsGainTheLaterColumns) {
    // Both extra texts begin with a comma, since they are spliced in behind the last common column
    // and the last common value.
    struct Case {
        int version;
        std::string extraColumns;
        std::string extraValues;
    };
    // The version 1 table has the eight common columns only; the version 3 table already has
    // IsOffer, filled with 1.
    const Case cases[] = {
        {1, "", ""},
        {3, ", IsOffer INTEGER NOT NULL DEFAULT 0", ", 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case builds its own old file; the one before left a version 4 file and a passed
        // check.
        std::remove(path.c_str());
        ForgetCheck();
        Exec("create table ACTION_HISTORY (ActionID INTEGER NOT NULL PRIMARY KEY, "
             "IssuerName TEXT NOT NULL, IssuedTime INTEGER NOT NULL, ActionName TEXT NOT NULL, "
             "Script TEXT NOT NULL, ScriptType TEXT NOT NULL, HadUserInterface INTEGER NOT NULL, "
             "Trivial INTEGER NOT NULL" +
             c.extraColumns +
             "); insert into ACTION_HISTORY values (7, 'op', 100, 'Name', 'run', 'sh', 1, 0" +
             c.extraValues + "); pragma user_version = " + std::to_string(c.version));
        Open();
        // Column ids count from 0, so the eight common columns are 0 to 7 and the later ones start
        // at 8. The order must come out the same whichever version the file started from.
        EXPECT_THAT(Rows("select name from pragma_table_info('ACTION_HISTORY') where cid >= 8"),
                    ElementsAre("IsOffer", "IsGroup", "SubIDs", "MetaData"));
        // Version 1 reads "7|0|0||", all defaults. Version 3 reads "7|1|0||": its stored 1 must
        // survive, which a column made anew would turn into 0.
        EXPECT_THAT(Rows("select ActionID, IsOffer, IsGroup, SubIDs, MetaData from "
                         "ACTION_HISTORY"),
                    ElementsAre("7|" + std::string(c.extraValues.empty() ? "0" : "1") + "|0||"));
        EXPECT_THAT(Rows("pragma user_version"), ElementsAre("4"));
        // The old file held one table; the upgrade also makes the other three and the four
        // indexes.
        EXPECT_EQ(Rows("select name from sqlite_master").size(), 8u);
    }
}

// ---- The check of the first opening ----

TEST_P(ActionHistoryIOTest, AFileThatIsNoDatabaseIsBackedUpAndReplaced) {
    // A backup is already there, to show that the new one replaces it instead of failing or
    // keeping the old bytes.
    WriteBytes(backup, "an older backup");
    const std::string noise = "This is not a database, it is only text.\n" + std::string(600, 'z');
    WriteBytes(path, noise);
    const std::unique_ptr<ActionHistoryIO> history = Open();
    EXPECT_THAT(logger.lines,
                ElementsAre("Action history is corrupted, backing up and resetting action "
                            "history: file is not a database (SQLite error 0-26)"));
    EXPECT_EQ(ReadBytes(backup), noise);
    EXPECT_EQ(Mode(backup), 0600);
    EXPECT_EQ(Mode(path), 0600);
    EXPECT_THAT(Rows("pragma user_version"), ElementsAre("4"));
    EXPECT_EQ(Rows("select name from sqlite_master").size(), 8u);
    // The check did not pass: the next opening checks again.
    EXPECT_FALSE(Checked());
    // The object that did the reset must itself be usable, not just the next one opened.
    AddAction(*history, 5, At(10));
    EXPECT_THAT(Rows("select ActionID from ACTION_HISTORY"), ElementsAre("5"));
}

// The rows that "pragma quick_check" answers for the file, or nothing when the call fails.
std::optional<std::vector<std::string>> QuickCheckAnswer(const std::string& path) {
    try {
        return Rows(path, "pragma quick_check");
    } catch (const SQLite::Error&) {
        return std::nullopt;
    }
}

// The quick check reports most damage as rows of text, not as a failing call: any answer but
// the one row "ok" fails the check.
TEST_P(ActionHistoryIOTest, AValidFileWithOnePageOverwrittenIsBackedUp) {
    const std::string good = MakeFullDatabase();
    const std::size_t page = 4096;
    ASSERT_GT(good.size(), 6 * page);
    // The first page whose damage SQLite answers as rows of the check.
    std::string damaged;
    // Starts at the second page: the first holds the file header, and without it SQLite would not
    // take the file for a database at all.
    for (std::size_t at = page; at < good.size() && damaged.empty(); at += page) {
        std::string candidate = good;
        // A fixed pattern, so every run damages the page alike: bytes 0, 1 and 2 become 3, 10 and
        // 17, and byte 37 wraps from 262 to 6.
        for (std::size_t i = 0; i < page; ++i)
            candidate[at + i] = static_cast<char>((i * 7 + 3) & 0xFF);
        WriteBytes(path, candidate);
        const auto answer = QuickCheckAnswer(path);
        // A page whose damage goes unnoticed answers "ok", and one that makes the call fail
        // answers nothing; both are passed over.
        if (answer && *answer != std::vector<std::string>{"ok"}) damaged = candidate;
    }
    ASSERT_FALSE(damaged.empty()) << "no page whose damage the check answers as rows";
    WriteBytes(path, damaged);
    // Making the full database left a passed check behind, which would let the damaged file
    // through unchecked.
    ForgetCheck();
    Open();
    ASSERT_EQ(logger.lines.size(), 1u);
    // Only the start is compared, as the rest of the message depends on which page was hit.
    EXPECT_THAT(logger.lines[0],
                StartsWith("Action history is corrupted, backing up and resetting action "
                           "history: *** in database main ***"));
    EXPECT_EQ(ReadBytes(backup), damaged);
    // The 300 actions are gone from the new file; they remain only in the backup.
    EXPECT_TRUE(Rows("select * from ACTION_HISTORY").empty());
    EXPECT_THAT(Rows("pragma user_version"), ElementsAre("4"));
}

// Whatever is left of a database cut short or overwritten by noise, the opening never fails and
// never crashes: the file is either still whole or backed up and replaced.
TEST_P(ActionHistoryIOTest, CutOrNoisyFilesAreNeverFatal) {
    const std::string good = MakeFullDatabase();
    const std::size_t page = 4096;
    std::vector<std::string> damaged;
    // Cuts at every page border short of the full size: 4096 bytes, 8192 bytes and so on. The
    // header then promises more pages than the file has.
    for (std::size_t size = page; size < good.size(); size += page)
        damaged.push_back(good.substr(0, size));
    // Exactly the length of SQLite's file header, with no page content behind it.
    damaged.push_back(good.substr(0, 100));
    // The fixed seed gives the same noise on every run, so a failing index can be reproduced.
    std::mt19937 generator(86);
    for (int n = 0; n < 4; ++n) {
        std::string noisy = good;
        // The header's 100 bytes stay whole, so the file still looks like a database. The noise
        // starts at byte 100, 5100, 10100 or 15100; its stride of 997 is shorter than a page, so
        // every page after the starting one is hit as well.
        for (std::size_t i = 100 + n * 5000; i < noisy.size(); i += 997)
            noisy[i] = static_cast<char>(generator() & 0xFF);
        damaged.push_back(noisy);
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        ForgetCheck();
        // Otherwise the backup and the log line of the round before could stand in for ones this
        // round failed to make.
        std::remove(backup.c_str());
        logger.lines.clear();
        WriteBytes(path, damaged[i]);
        ASSERT_NO_THROW(Open());
        EXPECT_EQ(logger.lines.size(), 1u);
        EXPECT_EQ(ReadBytes(backup), damaged[i]);
        EXPECT_THAT(Rows("pragma user_version"), ElementsAre("4"));
    }
}

TEST_P(ActionHistoryIOTest, ASecondOpeningAfterAPassedCheckDoesNotCheckAgain) {
    Open();
    // The rest of the test depends on this mark: it is what makes the next opening skip the check.
    ASSERT_TRUE(Checked());
    WriteBytes(path, std::string(4096, 'q'));
    // The reset belongs to the check. When the check is skipped, a ruined file surfaces as
    // SQLite's own error, with no log line and no backup.
    EXPECT_THROW(Open(), SQLite::Error);
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_FALSE(std::ifstream(backup).good());

    ForgetCheck();
    // The same bytes, not written again: the failed opening left them alone, as the comparison
    // with the backup shows. Now that the check runs, they are backed up and replaced.
    Open();
    EXPECT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(ReadBytes(backup), std::string(4096, 'q'));
}

// ---- Rows ----

TEST_P(ActionHistoryIOTest, TheSameInstanceWrittenTwiceKeepsTheSecondValues) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    AddAction(*history, 9, At(50));
    // Every value differs from those of the first call, so a column that kept its old value would
    // show. The metadata is the seventh argument but the last column, hence the "m" at the end of
    // the expected row.
    history->CreatePerActionData(9, "second issuer", At(60), "renamed", "run again", "sh", "m",
                                 false, true, true, true, "10,11");
    // State rows are kept per action and instance: both calls name instance 2 of action 9, so the
    // second overwrites count, time, code and state.
    history->UpdatePerActionInstantiationState(9, 2, 1, At(70), 4, "Running");
    history->UpdatePerActionInstantiationState(9, 2, 3, At(80), 6, "Completed");
    history->UpdatePerActionInstantiationUserResponse(9, 2, ActionUserResponse::Accepted, "ann");
    // The user is not part of a response's key: bob's answer for the same instance replaces ann's
    // instead of standing beside it.
    history->UpdatePerActionInstantiationUserResponse(9, 2, ActionUserResponse::Cancelled, "bob");
    EXPECT_THAT(Rows("select * from ACTION_HISTORY"),
                ElementsAre("9|second issuer|60|renamed|run again|sh|0|1|1|1|10,11|m"));
    EXPECT_THAT(Rows("select * from ACTION_STATE_HISTORY"), ElementsAre("9|2|3|80|6|Completed"));
    EXPECT_THAT(Rows("select * from ACTION_USER_RESPONSE_HISTORY"), ElementsAre("9|2|1|bob"));

    history->UpdatePerActionData(9, true);
    // An unknown id changes nothing and, above all, adds no row; the next line still finds action
    // 9 alone.
    history->UpdatePerActionData(404, true);
    EXPECT_THAT(Rows("select ActionID, HadUserInterface from ACTION_HISTORY"), ElementsAre("9|1"));
}

TEST_P(ActionHistoryIOTest, InstantsAreStoredAsWholeSecondsAndBooleansAsOneOrZero) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    // One microsecond short of two seconds: stored as 1, because the fraction is cut off and not
    // rounded. The state below goes from 2999999 to 2 likewise.
    history->CreatePerActionData(3, "", Instant(1999999), "", "", "", "", true, true, false, true,
                                 "");
    history->UpdatePerActionInstantiationState(3, 1, 1, Instant(2999999), 0, "");
    // typeof shows that an empty text is stored as text, not as NULL, which the column would
    // refuse.
    EXPECT_THAT(Rows("select IssuedTime, HadUserInterface, Trivial, IsOffer, IsGroup, SubIDs, "
                     "typeof(SubIDs) from ACTION_HISTORY"),
                ElementsAre("1|1|1|0|1||text"));
    EXPECT_THAT(Rows("select ChangeTime from ACTION_STATE_HISTORY"), ElementsAre("2"));
    // No writer stores a 5; the reader must take any value but zero as true.
    Exec("update ACTION_HISTORY set Trivial = 5");
    std::vector<ActionHistoryItem> items;
    history->ReadActionHistoryItems(Instant::First(), At(100), items);
    ASSERT_EQ(items.size(), 1u);
    // The fraction is lost for good: 1999999 went in and 1000000 comes back.
    EXPECT_EQ(items[0].issuedTime, Instant(1000000));
    EXPECT_EQ(items[0].changeTime, Instant(2000000));
    EXPECT_TRUE(items[0].trivial);
    // 64-bit ids keep their bits.
    AddAction(*history, 0xFFFFFFFFFFFFFFF0ull, At(1));
    // SQLite integers are signed, so this id lies in the file as -16 and must turn back into the
    // same 64 bits. 65535 is the largest value sixteen bits hold.
    history->UpdatePerActionInstantiationState(0xFFFFFFFFFFFFFFF0ull, 65535, 65535, At(3), 65535,
                                               "");
    items.clear();
    // Equal bounds still match, as both are inclusive. The first action's state changed at second
    // 2, so only the new one is found.
    history->ReadActionHistoryItems(At(3), At(3), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].actionId, 0xFFFFFFFFFFFFFFF0ull);
    EXPECT_EQ(items[0].totalActiveCount, 65535);
}

TEST_P(ActionHistoryIOTest, ACountOutsideSixteenBitsFailsToRead) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    AddAction(*history, 4, At(1));
    // One value above 65535 and one below 0: cut to sixteen bits they would pass as 4464 and
    // 65535.
    for (const char* bad : {"70000", "-1"}) {
        SCOPED_TRACE(bad);
        // Written with plain SQL to get past the class's writer. The change time 5 lies within the
        // bounds read below, so the row is really reached.
        Exec(std::string("delete from ACTION_STATE_HISTORY; insert into ACTION_STATE_HISTORY "
                         "values (4, 1, ") +
             bad + ", 5, 0, 'x')");
        std::vector<ActionHistoryItem> items;
        try {
            history->ReadActionHistoryItems(Instant::First(), At(10), items);
            ADD_FAILURE() << "no failure";
        } catch (const std::out_of_range& failure) {
            EXPECT_STREQ(failure.what(), "SQLite integer value out of range");
        }
        ActionHistoryDetails details;
        // The details come through another reader, which must refuse the same count.
        EXPECT_THROW(history->ReadActionHistoryDetails(4, 1, details), std::out_of_range);
    }
}

TEST_P(ActionHistoryIOTest, ItemsComeOnlyWithAStateRowWithinBothBoundsAndAreAppended) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    for (std::uint64_t id : {1, 2, 3, 4})
        AddAction(*history, id, At(5), id == 2);
    // The times sit on and next to the bounds 100 and 200: 100 and 200 belong to the result, 99
    // and 201 do not. Action 2 has one instance on each side of the upper bound, so the bounds
    // apply to each state row and not to the action as a whole.
    history->UpdatePerActionInstantiationState(1, 1, 1, At(100), 2, "Completed");
    history->UpdatePerActionInstantiationState(2, 1, 1, At(200), 3, "Running");
    history->UpdatePerActionInstantiationState(2, 2, 1, At(201), 3, "Failed");
    history->UpdatePerActionInstantiationState(3, 1, 1, At(99), 3, "Early");
    // A state without its action's row.
    history->UpdatePerActionInstantiationState(77, 1, 1, At(150), 3, "Orphan");
    // Action 4 has no state row.

    std::vector<ActionHistoryItem> items{ActionHistoryItem(
        99, 1, 1, "kept", "", Instant(), Instant(), "", false, false, false, false, "", "")};
    history->ReadActionHistoryItems(At(100), At(200), items);
    // The item already in the vector stays first, followed by the two matches.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].actionId, 99u);
    std::vector<std::uint64_t> ids = {items[1].actionId, items[2].actionId};
    // The test does not rely on an order among the matches, so the ids are sorted before comparing
    // and the offer is looked up by its id.
    std::sort(ids.begin(), ids.end());
    EXPECT_THAT(ids, ElementsAre(1u, 2u));
    const ActionHistoryItem& offer = items[1].actionId == 2 ? items[1] : items[2];
    EXPECT_EQ(offer, ActionHistoryItem(2, 1, 1, "Running", "issuer2", At(5), At(200), "action 2",
                                       true, false, true, false, "", "meta2"));
}

TEST_P(ActionHistoryIOTest, DetailsOfAnUnknownActionLeaveTheDetailsAlone) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    // Filled with values that no later step stores, so both a wrongful write and a value left
    // behind become visible.
    ActionHistoryDetails details(7, 8, "s", "t", "u", ActionUserResponse::Cancelled);
    const ActionHistoryDetails before = details;
    EXPECT_FALSE(history->ReadActionHistoryDetails(12, 1, details));
    EXPECT_EQ(details, before);

    AddAction(*history, 12, At(1));
    // The action's own row is enough for success. Instance 1 has neither state nor response, so
    // the old 7, 8 and "u" must give way to zeros, an empty user and Accepted.
    EXPECT_TRUE(history->ReadActionHistoryDetails(12, 1, details));
    EXPECT_EQ(details,
              ActionHistoryDetails(0, 0, "script 12", "type12", "", ActionUserResponse::Accepted));

    history->UpdatePerActionInstantiationState(12, 2, 5, At(9), 17, "Running");
    history->UpdatePerActionInstantiationUserResponse(12, 2, ActionUserResponse::Cancelled,
                                                      "user-a");
    // Instance 3 gets a response but no state: its details show the user beside zeros, and nothing
    // of instance 2's 5 and 17.
    history->UpdatePerActionInstantiationUserResponse(12, 3, ActionUserResponse::Accepted,
                                                      "user-b");
    EXPECT_TRUE(history->ReadActionHistoryDetails(12, 2, details));
    EXPECT_EQ(details, ActionHistoryDetails(5, 17, "script 12", "type12", "user-a",
                                            ActionUserResponse::Cancelled));
    EXPECT_TRUE(history->ReadActionHistoryDetails(12, 3, details));
    EXPECT_EQ(details, ActionHistoryDetails(0, 0, "script 12", "type12", "user-b",
                                            ActionUserResponse::Accepted));
}

// ---- Purge ----

TEST_P(ActionHistoryIOTest, APurgeKeepsWhatWasIssuedAtTheCutoffAndLeavesTheOffers) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    // Issued just before the cutoff second, on it, and well after. The purge below is given second
    // 1000.5, which counts as 1000, so action 2 stays although it is half a second older.
    AddAction(*history, 1, At(999));
    AddAction(*history, 2, At(1000));
    AddAction(*history, 3, At(5000));
    for (std::uint64_t id : {1, 2, 3}) {
        // All states change at 6000, long after the cutoff. Action 1's rows must go all the same,
        // because the age of the action decides and not that of its states.
        history->UpdatePerActionInstantiationState(id, 1, 1, At(6000), 1, "Done");
        history->UpdatePerActionInstantiationUserResponse(id, 1, ActionUserResponse::Accepted, "u");
    }
    history->UpdateOffer(1, "u", true);
    // 1000.5 s: the cutoff counts in whole seconds.
    history->PurgeActionHistoryItems(Instant(1000 * cSecond + cSecond / 2));
    EXPECT_THAT(Rows("select ActionID from ACTION_HISTORY order by 1"), ElementsAre("2", "3"));
    EXPECT_THAT(Rows("select ActionID from ACTION_STATE_HISTORY order by 1"),
                ElementsAre("2", "3"));
    EXPECT_THAT(Rows("select ActionID from ACTION_USER_RESPONSE_HISTORY order by 1"),
                ElementsAre("2", "3"));
    // The offer bears the id of the purged action 1 and still stays, with its hidden mark.
    EXPECT_THAT(Rows("select * from OFFERS"), ElementsAre("1|u|1"));
}

TEST(ActionHistoryCutoff, IsTheServerDateLessTheDaysAndNeverReachesBackPastTheFirstInstant) {
    const Instant now = At(1700000000);
    // The case of 106771667 days in numbers: they are 9225072028800 seconds, and 1700000000 less
    // that is -9223372028800 seconds, the expected cutoff once multiplied by 1000000. That is
    // within a day of the lowest 64-bit value, so one more day no longer fits.
    const struct {
        std::uint32_t days;
        Instant cutoff;
    } cases[] = {
        {0, now},
        {1, now - TimeInterval::Day()},
        {365, At(1700000000 - 365 * 86400LL)},
        // The last span that still fits after the first instant: its microseconds alone do not
        // fit in 63 bits.
        {106771667, Instant(-9223372028800000000LL)},
        // Spans reaching back past the first instant. Computed in 64 bits, the first of these
        // wraps into the future and the last happens to wrap into the past.
        {106771668, Instant::First()},
        {150000000, Instant::First()},
        {213503981, Instant::First()},
        {4294967295u, Instant::First()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(ActionHistoryCutoff(now, c.days), c.cutoff);
    }
    // From the first instant a single day already reaches too far and is held there, while zero
    // days is an ordinary result that happens to be the same instant.
    EXPECT_EQ(ActionHistoryCutoff(Instant::First(), 1), Instant::First());
    EXPECT_EQ(ActionHistoryCutoff(Instant::First(), 0), Instant::First());
}

TEST_P(ActionHistoryIOTest, TheLongestRetentionKeepsEveryRow) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    // A time far below zero, since a cutoff held at the first instant must spare even rows with
    // negative seconds.
    AddAction(*history, 1, At(-5000000000LL));
    AddAction(*history, 2, At(1700000000));
    // All three spans give the first instant as cutoff. Had one wrapped into the future instead,
    // the purge would delete both rows.
    for (std::uint32_t days : {106771668u, 150000000u, 4294967295u}) {
        history->PurgeActionHistoryItems(ActionHistoryCutoff(At(1700000000), days));
        EXPECT_THAT(Rows("select ActionID from ACTION_HISTORY order by 1"), ElementsAre("1", "2"))
            << days;
    }
}

// ---- Offers ----

TEST_P(ActionHistoryIOTest, AnOfferIsNewUntilRecordedAndDeletingItForgetsEveryUser) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    // Three answers are possible: nothing for an offer never recorded for this user, false for a
    // recorded one, true for a hidden one.
    EXPECT_EQ(history->OfferIsHidden(40, "ann"), std::nullopt);
    history->UpdateOffer(40, "ann", false);
    history->UpdateOffer(40, "bob", false);
    history->UpdateOffer(41, "ann", false);
    EXPECT_EQ(history->OfferIsHidden(40, "ann"), false);
    // Recording the same offer and user again changes that row: the count below stays at 3, and
    // ann's row for the same offer is untouched.
    history->UpdateOffer(40, "bob", true);
    EXPECT_EQ(history->OfferIsHidden(40, "bob"), true);
    EXPECT_EQ(history->OfferIsHidden(40, "ann"), false);
    EXPECT_THAT(Rows("select count(*) from OFFERS"), ElementsAre("3"));

    // The 7 was there before the call: the reader adds to the set and does not clear it.
    std::set<std::uint64_t> ids{7};
    history->ReadUserOffers("ann", ids);
    EXPECT_THAT(ids, ElementsAre(7u, 40u, 41u));

    history->DeleteOffer(40);
    EXPECT_EQ(history->OfferIsHidden(40, "ann"), std::nullopt);
    EXPECT_EQ(history->OfferIsHidden(40, "bob"), std::nullopt);
    // Deleting goes by offer id alone, so ann's other offer remains.
    EXPECT_EQ(history->OfferIsHidden(41, "ann"), false);
}

// User names and texts come from user-interface programs; whatever they hold stays data.
TEST_P(ActionHistoryIOTest, TextsHoldingQuotesAndSQLStayData) {
    const std::unique_ptr<ActionHistoryIO> history = Open();
    // Holds a quote that would end an SQL literal, a statement and a comment mark behind it, text
    // shaped like bound parameters, and letters outside ASCII.
    const std::string hostile = "x'); drop table OFFERS; --\" Zoë \xE2\x80\x94 ?1 :count";
    history->UpdateOffer(5, hostile, true);
    EXPECT_EQ(history->OfferIsHidden(5, hostile), true);
    // If the quote had ended the text, the user would have been stored as plain "x".
    EXPECT_EQ(history->OfferIsHidden(5, "x"), std::nullopt);
    history->CreatePerActionData(6, hostile, At(1), hostile, hostile, hostile, hostile, true, true,
                                 true, true, hostile);
    history->UpdatePerActionInstantiationUserResponse(6, 1, ActionUserResponse::Accepted, hostile);
    ActionHistoryDetails details;
    ASSERT_TRUE(history->ReadActionHistoryDetails(6, 1, details));
    EXPECT_EQ(details.userName, hostile);
    EXPECT_EQ(details.script, hostile);
    // Still eight entries: the "drop table" inside the text was never run.
    EXPECT_EQ(Rows("select name from sqlite_master").size(), 8u);
    std::set<std::uint64_t> ids;
    history->ReadUserOffers(hostile, ids);
    // Offer 5 was recorded as hidden, so hidden offers are listed too.
    EXPECT_THAT(ids, ElementsAre(5u));
}

} // namespace
