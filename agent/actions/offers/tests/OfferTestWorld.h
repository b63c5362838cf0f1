// A small world for the offer manager's tests: an action site's content file of offer messages
// (tests/data/OfferContent.txt) in an advice list of its own, action states kept per message, a
// recording reader of group headers and action fields, and recording agent services. Run under
// the locale of the parameter ("C" or "C.UTF-8").
#pragma once

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/offers/ActionOfferHeaderReader.h"
#include "agent/actions/offers/OfferAgentServices.h"
#include "agent/actions/offers/OfferHeaderReader.h"
#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/ui/UIData.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedLocale.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace offertests {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Action states kept per message of the file, as a site's notation store keeps them; a message's
// state given before its entry is made is the one it starts with.
struct StateNotations : NotationFileDouble {
    explicit StateNotations(std::map<std::uint32_t, ActionState>& states) : states(states) {}
    void New(Notation& notation, std::uint32_t index) override { Read(notation, index); }
    void Read(Notation& notation, std::uint32_t index) override {
        const auto found = states.find(index);
        if (found != states.end()) notation.GetActionState() = found->second;
    }
    void Write(const Notation& notation, std::uint32_t index) override {
        states[index] = notation.GetActionState();
    }
    std::map<std::uint32_t, ActionState>& states;
};

class RecordingOfferServices : public OfferAgentServices {
public:
    bool GetStopRequest() override {
        ++stopChecks;
        return stopAfter >= 0 && stopChecks > stopAfter;
    }
    void Balance() override { ++balances; }
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    std::string GetLastActionStateString(std::uint64_t actionId) override {
        const auto found = states.find(actionId);
        return found == states.end() ? std::string() : found->second;
    }
    void WriteToIOMan(std::unique_ptr<UIData> item) override { items.push_back(std::move(item)); }

    // The queued items of type T, taken out of the queue.
    template <class T>
    std::vector<std::unique_ptr<T>> Take() {
        std::vector<std::unique_ptr<T>> taken;
        for (auto at = items.begin(); at != items.end();) {
            if ((*at)->Type() != T::messageType) {
                ++at;
                continue;
            }
            taken.emplace_back(static_cast<T*>(at->release()));
            at = items.erase(at);
        }
        return taken;
    }

    // A stop is requested from the check after this many (negative: never).
    int stopAfter = -1;
    int stopChecks = 0;
    int balances = 0;
    std::vector<std::string> debug;
    std::map<std::uint64_t, std::string> states;
    std::vector<std::unique_ptr<UIData>> items;
};

// Group headers given per action id; the action fields read by the agent's own reader. Each read
// is recorded.
class RecordingHeaderReader : public OfferHeaderReader {
public:
    OfferGroupHeaders ReadGroupHeaders(const MessageLocation& location) override {
        calls.push_back("headers " + std::to_string(location.DravinID()));
        if (failHeaders.count(location.DravinID())) throw std::runtime_error("bad header");
        return headers[location.DravinID()];
    }
    void ReadActionFields(MessageFile& file, std::uint64_t start, std::uint64_t end,
                          bool actionContent, ActionData& action) override {
        calls.push_back("fields " + std::to_string(start));
        if (failFields) throw std::runtime_error("bad field");
        ActionOfferHeaderReader().ReadActionFields(file, start, end, actionContent, action);
        if (afterFields) afterFields();
    }

    std::map<std::uint64_t, OfferGroupHeaders> headers;
    std::set<std::uint64_t> failHeaders;
    bool failFields = false;
    // Runs after the fields were read (a test changes the file here).
    std::function<void()> afterFields;
    std::vector<std::string> calls;
};

// The messages of the content file, in order, with their byte ranges.
struct OfferMessage {
    std::string subject;
    MessageLocation::Range range;
};

class OfferWorld : public AdviceListFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The file's message numbers.
    enum { offerOne = 0, offerTwo = 1, notAnAction = 2, twoScripts = 3, offerThree = 4 };

    void SetUp() override {
        AdviceListFixture::SetUp();
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        // The deployment's content is UTF-8, as the masthead says at start-up.
        InitializeEncoding("UTF-8", false);
        NotationFile::SetFactory(
            [this](MessageFile&) { return std::make_unique<StateNotations>(states); });
        text = ReadWhole(Testing::SourcePath(ZEL_TEST_DATA_DIR) + "/OfferContent.txt");
        for (std::size_t at = text.find("Subject: "); at != std::string::npos;) {
            const std::size_t next = text.find("\r\nSubject: ", at);
            const std::size_t end = next == std::string::npos ? text.size() : next + 2;
            messages.push_back({text.substr(at + 9, text.find("\r\n", at) - at - 9),
                                {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end)}});
            at = next == std::string::npos ? next : next + 2;
        }
        site = &AddSite("http://site-a/actions");
        file = &AddFile(*site, "Content1.txt", text);
        manager.SetHeaderReader(&reader);
    }
    void TearDown() override {
        InstallQuietOfferManager();
        AdviceListFixture::TearDown();
    }

    // Appends an entry of message `message` with the id and flags; its advice index.
    std::uint32_t Entry(int message, std::uint64_t id, MessageFlags flags = 0) {
        return Add(*file, flags, id, messages[message].range);
    }
    static constexpr MessageFlags cContent = MessageFlag::actionContent70;
    static constexpr MessageFlags cRelevant = MessageFlag::relevant;

    // The ids of the tracked offers with their advice indices, "id@index".
    std::vector<std::string> Tracked() const {
        std::vector<std::string> out;
        for (const VUPOfferItem& item : manager.Offers())
            out.push_back(std::to_string(item.actionId) + "@" + std::to_string(item.adviceIndex));
        return out;
    }
    const VUPOfferItem* Item(std::uint64_t id) const {
        for (const VUPOfferItem& item : manager.Offers())
            if (item.actionId == id) return &item;
        return nullptr;
    }
    // Adds the offer at `index` as the content store does for a message it first indexes.
    void Offer(std::uint32_t index, bool relevanceChanged = false) {
        manager.AddVUPOffer((*list)[index], index, relevanceChanged);
    }

    Testing::ScopedLocale locale;
    SavedEncodingLabels labels;
    std::map<std::uint32_t, ActionState> states;
    std::string text;
    std::vector<OfferMessage> messages;
    TestSite* site = nullptr;
    MessageFile* file = nullptr;
    RecordingOfferServices services;
    RecordingHeaderReader reader;
    VUPOfferManager manager{services};
};

} // namespace offertests
