// ActionFieldReceiver: the message receiver that collects the header fields of an action part
// into an ActionData record. It evaluates the action's activation relevance ("activate-when") in
// the scope of the content and site the action came from, and adds the "action-parameter" fields
// to the action's parameter table. Names arrive lower-cased and are matched exactly; unknown ones
// are ignored.
#pragma once

#include "agent/actions/fields/ActionData.h"
#include "agent/main/GuardReceiver.h"
#include "agent/settings/utilities/PercentDecoder.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataTee.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>

class InspectorContext;

// Keeps the first `capacity` bytes of a value and drops the rest.
class BoundedTextFiller : public DataReceiver {
public:
    DataReceiver& operator()(std::string& target, std::size_t capacity) {
        target_ = &target;
        capacity_ = capacity;
        return *this;
    }
    void Start() override { target_->clear(); }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    std::string* target_ = nullptr;
    std::size_t capacity_ = 0;
};

class ActionFieldReceiver : public MessageReceiver {
public:
    // The most "activate-when" fields counted.
    static constexpr std::uint8_t activateWhenCountLimit = 200;

    // Fills `target` (not owned). With `evaluateEveryActivateWhen` clear only the first
    // "activate-when" is evaluated; with `contextFieldsOnly` set only the content and site
    // context, the content type and the parameters are stored, and nothing is evaluated. The
    // relevance runs in the agent's inspector context, or in `context` when one is given.
    ActionFieldReceiver(ActionData& target, bool evaluateEveryActivateWhen, bool contextFieldsOnly);
    ActionFieldReceiver(ActionData& target, bool evaluateEveryActivateWhen, bool contextFieldsOnly,
                        InspectorContext* context);
    ActionFieldReceiver(const ActionFieldReceiver&) = delete;
    ActionFieldReceiver& operator=(const ActionFieldReceiver&) = delete;

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // Ends an "activate-when" by testing it (a relevance error propagates, the receiver is
    // ready for the next field) and an "action-parameter" by adding it to the table.
    void EndField(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    DataReceiver& StartActivateWhen();
    void TestActivateWhen();
    void AddParameter();

    ActionData& target_;
    GuardReceiver guard_;
    DataTee2 tee_;
    BoundedTextFiller raw_;
    StringReceiver text_;
    IntegerMaker number_;
    PercentDecoder percent_;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker structured_;
    StringReceiver activateWhenText_;
    std::string parameterBytes_;
    std::string activateWhen_;
    bool activateWhenInProgress_ = false;
    bool parameterInProgress_ = false;
    const bool evaluateEveryActivateWhen_;
    const bool contextFieldsOnly_;
    std::uint32_t trivialAction_ = 0;
};
