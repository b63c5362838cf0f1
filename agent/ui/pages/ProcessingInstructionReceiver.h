// ProcessingInstructionReceiver: a filter over a page's bytes that hands the text of each
// processing instruction whose name is registered ("<?name text?>") to that name's evaluator and
// passes everything else on unchanged. Names compare without regard to ASCII case; an
// instruction of another name (an XML declaration, say) passes through as text. A "<?" ... "?>"
// pair inside an instruction belongs to the instruction's text; only the matching outer "?>"
// ends it. The input may arrive in any pieces.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <map>
#include <string>

// The page ended inside an instruction or its name.
class UnclosedProcessingInstruction : public DebuggableException {};

class ProcessingInstructionReceiver : public DataReceiver {
public:
    enum class State : std::uint8_t { Text, SawLessThan, InName, InInstruction, SawQuestionMark };
    static constexpr std::size_t cMaximumNameBytes = 64;

    ProcessingInstructionReceiver() = default;
    ProcessingInstructionReceiver(const ProcessingInstructionReceiver&) = delete;
    ProcessingInstructionReceiver& operator=(const ProcessingInstructionReceiver&) = delete;

    // Enters or replaces the evaluator of `name`; the caller keeps it alive.
    void RegisterEvaluator(const std::string& name, DataReceiver& evaluator);
    // Binds the receiver of the filtered page and returns the filter.
    DataReceiver& operator()(DataReceiver& downstream);

    void Start() override;
    // A name longer than cMaximumNameBytes throws DataOverflow.
    void Receive(ConstData bytes) override;
    // Throws UnclosedProcessingInstruction when the page ends inside an instruction.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    struct CaseInsensitiveLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    void PassDownstream(const std::uint8_t* first, const std::uint8_t* last);
    void PassToEvaluator(ConstData bytes);
    // At the end of a name, ended by `c`; returns whether an evaluator took the instruction.
    bool EndName(std::uint8_t c);

    DataReceiver* downstream_ = nullptr;
    DataReceiver* current_ = nullptr;
    std::uint32_t depth_ = 0;
    State state_ = State::Text;
    std::string name_;
    std::map<std::string, DataReceiver*, CaseInsensitiveLess> evaluators_;
};
