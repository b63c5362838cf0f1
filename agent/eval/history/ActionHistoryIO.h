// ActionHistoryIO: the action history database "ActionHistory.db". It records every action the
// agent ran or offered (ACTION_HISTORY), the latest state of each activation of it, its
// "instance" (ACTION_STATE_HISTORY), what a console user answered for an instance
// (ACTION_USER_RESPONSE_HISTORY) and, per user, whether the user has seen and hidden each
// self-service offer (OFFERS).
//
// Two owners open the file independently, each with its own object and connection: the action
// manager on the main thread and the user-interface manager on its own thread. SQLite's file
// locks serialise them; every connection waits for a lock as long as SQLite allows instead of
// failing as busy. An object is used only by the thread that made it.
//
// Opening checks the file once per process (the first successful check is remembered): a file
// that cannot be opened, is no database or whose quick check finds anything wrong is logged,
// moved aside to "<name>.bak" (replacing an older backup) and replaced by a fresh database. The
// schema is then brought to version 4: older versions 1-3 gain the columns they lack. The file,
// its journal and the backup are readable by their owner only.
//
// Values are always bound, never spliced into the SQL. Instants are stored as whole seconds since
// 1970 (rounded toward zero), booleans as 1 or 0, texts as UTF-8 (never NULL). Every failing
// SQLite call throws SQLite::Error; reading an instance count outside 0-65535 throws
// std::out_of_range ("SQLite integer value out of range").
#pragma once

#include "foundation/core/threads/MutexGuarded.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What a user answered when an action asked.
struct ActionUserResponse {
    enum Value : std::uint32_t {
        // The user accepted an offer or approved an action that asked for approval.
        Accepted = 0,
        // The user cancelled an action that asked for approval.
        Cancelled = 1,
    };
};

// One instance of an action as a history view shows it. Texts are UTF-8.
struct ActionHistoryItem {
    ActionHistoryItem(std::uint64_t actionId, std::uint16_t totalActiveCount,
                      std::uint16_t activeCount, std::string state, std::string issuerName,
                      Instant issuedTime, Instant changeTime, std::string actionName,
                      bool hadUserInterface, bool trivial, bool isOffer, bool isGroup,
                      std::string subIds, std::string metaData);

    std::uint64_t actionId;
    // The instance number.
    std::uint16_t totalActiveCount;
    std::uint16_t activeCount;
    std::string state;
    std::string issuerName;
    Instant issuedTime;
    Instant changeTime;
    std::string actionName;
    bool hadUserInterface;
    bool trivial;
    bool isOffer;
    bool isGroup;
    std::string subIds;
    std::string metaData;

    bool operator==(const ActionHistoryItem&) const = default;
};

// What the history knows of one instance before the action is taken again or for a details
// view. Texts are UTF-8.
struct ActionHistoryDetails {
    ActionHistoryDetails() = default;
    ActionHistoryDetails(std::uint16_t activeCount, std::uint16_t line, std::string script,
                         std::string scriptType, std::string userName,
                         ActionUserResponse::Value response);

    std::uint16_t activeCount = 0;
    std::uint16_t line = 0;
    std::string script;
    std::string scriptType;
    std::string userName;
    ActionUserResponse::Value response = ActionUserResponse::Accepted;

    bool operator==(const ActionHistoryDetails&) const = default;
};

// Where an ActionHistoryIO reports, while it is being made, that it reset a corrupted database.
class ActionHistoryLogger {
public:
    // One line of UTF-8 text.
    virtual void Log(std::string_view line) = 0;

protected:
    ~ActionHistoryLogger() = default;
};

class ActionHistoryIO {
public:
    // The schema version this object writes.
    static constexpr std::uint32_t schemaVersion = 4;

    // Opens, checks, upgrades and creates the database at `location` (see the top of the file);
    // `logger` is used only during construction. Throws SQLite::Error when the database cannot
    // be opened or prepared, a file error when a corrupted file cannot be moved aside, and
    // std::out_of_range for a stored version outside 0-4294967295.
    ActionHistoryIO(const FileLocation& location, ActionHistoryLogger& logger);
    ActionHistoryIO(const ActionHistoryIO&) = delete;
    ActionHistoryIO& operator=(const ActionHistoryIO&) = delete;

    // Replaces the action's ACTION_HISTORY row. For a multiple-action group the action manager
    // writes a row for the group (empty script and type, isGroup, the member ids in subIds) and
    // one for each member.
    void CreatePerActionData(std::uint64_t actionId, std::string_view issuerName,
                             Instant issuedTime, std::string_view actionName,
                             std::string_view script, std::string_view scriptType,
                             std::string_view metaData, bool hadUserInterface, bool trivial,
                             bool isOffer, bool isGroup, std::string_view subIds);
    // Sets HadUserInterface of the action's row (nothing when there is none).
    void UpdatePerActionData(std::uint64_t actionId, bool hadUserInterface);
    // Replaces the user's answer for the instance.
    void UpdatePerActionInstantiationUserResponse(std::uint64_t actionId,
                                                  std::uint16_t totalActiveCount,
                                                  ActionUserResponse::Value response,
                                                  std::string_view userName);
    // Replaces the instance's state.
    void UpdatePerActionInstantiationState(std::uint64_t actionId, std::uint16_t totalActiveCount,
                                           std::uint16_t activeCount, Instant changeTime,
                                           std::uint16_t line, std::string_view state);

    // Appends (without clearing `items`) one item for every instance whose state changed between
    // `first` and `last`, both included (to the second), joined with its action's row; instances
    // without a state row and states without an action row are left out. No order is imposed.
    void ReadActionHistoryItems(Instant first, Instant last, std::vector<ActionHistoryItem>& items);
    // Deletes, in one transaction, the answers and states of every action issued before `cutoff`
    // (to the second) and then those actions; an action issued at the cutoff stays. OFFERS is
    // not touched. A failure rolls the whole purge back.
    void PurgeActionHistoryItems(Instant cutoff);
    // False, `details` untouched, when the action has no row. Otherwise `details` from the action
    // and the instance's answer and state (a missing one reads as 0 and empty) and true.
    bool ReadActionHistoryDetails(std::uint64_t actionId, std::uint16_t totalActiveCount,
                                  ActionHistoryDetails& details);

    // The offer's rows of every user go.
    void DeleteOffer(std::uint64_t offerId);
    // Replaces the row of (offer, user).
    void UpdateOffer(std::uint64_t offerId, std::string_view userName, bool hidden);
    // Adds the ids of every offer recorded for the user (`ids` is not cleared).
    void ReadUserOffers(std::string_view userName, std::set<std::uint64_t>& ids);
    // Absent when (offer, user) was never recorded: the offer is new to the user. Otherwise
    // whether the user hid it.
    std::optional<bool> OfferIsHidden(std::uint64_t offerId, std::string_view userName);

    // Whether the consistency check has passed in this process.
    static MutexGuarded<bool> s_initialConsistencyCheck;

private:
    sqlite3* Db() const { return db_.Get(); }

    SQLite::AutoDatabase db_;
};

// The purge cutoff of the action history: `serverDate` less `keepDays` days. A span reaching
// back past the earliest instant gives the earliest instant, so that nothing is purged.
Instant ActionHistoryCutoff(Instant serverDate, std::uint32_t keepDays);

// The sibling of `location` that a corrupted database is moved to: its name followed by ".bak".
FileLocation ActionHistoryBackupLocation(const FileLocation& location);
