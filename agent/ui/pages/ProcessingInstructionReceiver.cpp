// The processing-instruction filter's state machine.
#include "agent/ui/pages/ProcessingInstructionReceiver.h"

#include <algorithm>

namespace {

// Splits a byte stream into plain text, which goes downstream, and instructions, which go to the
// evaluator registered under their name. Receive advances one state machine byte by byte, and
// since state, depth and name are members, a "<?" or "?>" may be cut anywhere between two calls.
// Evaluators must be registered and operator() called before Start, which uses the downstream. An
// instruction with an unknown name is put back into the text as it came.
std::uint8_t Lower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

bool IsAsciiSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// "Relevance" and "RELEVANCE" come out equivalent, as neither is less than the other. The casts
// make bytes above 127 compare as unsigned whether or not char is signed.
bool ProcessingInstructionReceiver::CaseInsensitiveLess::operator()(const std::string& a,
                                                                    const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Lower(static_cast<std::uint8_t>(x)) < Lower(static_cast<std::uint8_t>(y));
    });
}

// Keeps only a pointer, so the evaluator must outlive its use by the filter. A second registration
// under the same name replaces the first.
void ProcessingInstructionReceiver::RegisterEvaluator(const std::string& name,
                                                      DataReceiver& evaluator) {
    evaluators_[name] = &evaluator;
}

DataReceiver& ProcessingInstructionReceiver::operator()(DataReceiver& downstream) {
    downstream_ = &downstream;
    return *this;
}

void ProcessingInstructionReceiver::Start() {
    state_ = State::Text;
    depth_ = 0;
    current_ = nullptr;
    name_.clear();
    downstream_->Start();
}

void ProcessingInstructionReceiver::PassDownstream(const std::uint8_t* first,
                                                   const std::uint8_t* last) {
    if (first != last) downstream_->Receive(ConstData(first, last));
}

void ProcessingInstructionReceiver::PassToEvaluator(ConstData bytes) {
    if (current_ != nullptr) current_->Receive(bytes);
}

// Called with the byte that ended the name. For a known name a space is dropped as the separator,
// while a "?" may already begin the end mark, so "<?relevance?>" evaluates an empty text. For an
// unknown name the held-back "<?", the name and `c` go downstream, and the rest, its "?>"
// included, is ordinary text.
bool ProcessingInstructionReceiver::EndName(std::uint8_t c) {
    const auto found = evaluators_.find(name_);
    if (found == evaluators_.end()) {
        downstream_->Receive(ConstData("<?"));
        downstream_->Receive(ConstData(name_.data(), name_.size()));
        downstream_->Receive(ConstData(&c, 1));
        depth_ = 0;
        state_ = State::Text;
        return false;
    }
    current_ = found->second;
    current_->Start();
    state_ = c == '?' ? State::SawQuestionMark : State::InInstruction;
    return true;
}

void ProcessingInstructionReceiver::Receive(ConstData bytes) {
    // Start of the plain text not yet passed on. It points into this call's bytes, so it can't be
    // kept for the next call.
    const std::uint8_t* run = bytes.begin();
    for (const std::uint8_t* p = bytes.begin(); p != bytes.end(); ++p) {
        const std::uint8_t c = *p;
        switch (state_) {
        case State::Text:
            if (c == '<') {
                // Text before the "<" goes out now, ahead of whatever an evaluator may write in
                // its place.
                PassDownstream(run, p);
                state_ = State::SawLessThan;
            }
            break;
        case State::SawLessThan:
            if (c == '?') {
                ++depth_;
                if (depth_ == 1) {
                    name_.clear();
                    state_ = State::InName;
                } else {
                    // An inner "<?" belongs to the outer instruction's text and only raises the
                    // depth. In "<?relevance a <?b?> c?>" the first "?>" lowers it from 2 to 1,
                    // and the second ends the instruction.
                    PassToEvaluator(ConstData("<?"));
                    state_ = State::InInstruction;
                }
            } else if (depth_ > 0) {
                PassToEvaluator(ConstData("<"));
                PassToEvaluator(ConstData(&c, 1));
                state_ = State::InInstruction;
            } else {
                downstream_->Receive(ConstData("<"));
                downstream_->Receive(ConstData(&c, 1));
                run = p + 1;
                state_ = State::Text;
            }
            break;
        case State::InName:
            if (IsAsciiSpace(c) || c == '?') {
                EndName(c);
                run = p + 1;
            } else {
                // Keeps a "<?" that no space or "?" follows from collecting the rest of the page
                // as a name.
                if (name_.size() >= cMaximumNameBytes) throw DataOverflow();
                name_.push_back(static_cast<char>(c));
            }
            break;
        case State::SawQuestionMark:
            if (c == '>') {
                if (depth_ == 1) {
                    // The state is reset before ReceiveEnd, which may throw, so the filter is back
                    // in plain text either way.
                    depth_ = 0;
                    DataReceiver* ended = current_;
                    current_ = nullptr;
                    state_ = State::Text;
                    run = p + 1;
                    if (ended != nullptr) ended->ReceiveEnd();
                } else {
                    --depth_;
                    PassToEvaluator(ConstData("?>"));
                    state_ = State::InInstruction;
                }
                break;
            }
            PassToEvaluator(ConstData("?"));
            state_ = State::InInstruction;
            [[fallthrough]];
        case State::InInstruction:
            if (c == '?')
                state_ = State::SawQuestionMark;
            else if (c == '<')
                state_ = State::SawLessThan;
            else
                PassToEvaluator(ConstData(&c, 1));
            break;
        }
    }
    // In the other states the pending bytes are held in the state or name, or have gone to the
    // evaluator.
    if (state_ == State::Text) PassDownstream(run, bytes.end());
}

void ProcessingInstructionReceiver::ReceiveEnd() {
    // A page may end in a lone "<", which is still held back here and has to be written. Inside an
    // instruction the depth is not 0, so the check below throws and downstream gets no ReceiveEnd.
    if (state_ == State::SawLessThan) {
        downstream_->Receive(ConstData("<"));
        state_ = State::Text;
    }
    if (state_ != State::Text || depth_ != 0) throw UnclosedProcessingInstruction();
    downstream_->ReceiveEnd();
}
