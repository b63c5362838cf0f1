// SimpleXMLParserPL: the byte actions of each state, the exit and entry actions of the states,
// and the decoding of references.
#include "foundation/formats/xml/SimpleXMLParserPL.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>

namespace {

using State = SimpleXMLParserPL::State;

bool IsReferenceState(State state) {
    return state == State::TextReference || state == State::ValueReference;
}

// The states in which a ">" ends a start tag or a processing instruction.
bool IsStartTagState(State state) {
    return state == State::TagName || state == State::InTag || state == State::AttributeName ||
           state == State::AttributeEquals;
}

bool StartsWith(UStringRef<UTF8> text, std::uint8_t byte) {
    return !text.IsEmpty() && *text.begin() == byte;
}

// The byte of a "&#x...;" reference whose digits are all hexadecimal and whose value is below
// 256; -1 for any other text.
int HexReferenceByte(UStringRef<UTF8> reference) {
    const std::size_t size = reference.SizeInUnits();
    if (size < 5) return -1;
    const UTF8::Unit* text = reference.begin();
    if (text[1] != '#' || text[2] != 'x' || text[size - 1] != ';') return -1;
    unsigned value = 0;
    for (std::size_t i = 3; i + 1 < size; ++i) {
        if (!Ascii::HexDigits().Contains(text[i])) return -1;
        // Saturates above 255, so that any number of digits is safe.
        value = std::min(value * 16 + Ascii::HexDigitValue(text[i]), 256u);
    }
    return value < 256 ? static_cast<int>(value) : -1;
}

// The byte a whole reference stands for, or -1 when it is passed on unchanged.
int ReferenceByte(UStringRef<UTF8> reference) {
    if (reference == U8("&lt;")) return '<';
    if (reference == U8("&gt;")) return '>';
    if (reference == U8("&amp;")) return '&';
    if (reference == U8("&quot;")) return '"';
    return HexReferenceByte(reference);
}

} // namespace

SimpleXMLParserPL::SimpleXMLParserPL() : handler_(this) {}

SimpleXMLParserPL::SimpleXMLParserPL(XMLHandler& handler) : handler_(&handler) {}

void SimpleXMLParserPL::Parse(const UStringRef<UTF8>& text) {
    try {
        const UTF8::Unit* end = text.begin() + text.SizeInUnits();
        for (const UTF8::Unit* byte = text.begin(); byte != end; ++byte)
            Step(*byte);
    } catch (...) {
        Restart();
        throw;
    }
}

void SimpleXMLParserPL::Step(std::uint8_t byte) {
    current_ = byte;
    switch (state_) {
    case State::Text:
        return StepText(byte);
    case State::TextReference:
        return StepReference(byte, State::Text, '<', State::TagName);
    case State::TagName:
        return StepTagName(byte);
    case State::EndTagName:
        if (byte == '>') return TransitionState(State::Text);
        tagName_ += byte;
        return;
    case State::InTag:
        return StepInTag(byte);
    case State::AttributeName:
        if (byte == '=') return TransitionState(State::AttributeEquals);
        if (byte == '>') {
            CompleteAttribute();
            return TransitionState(State::Text);
        }
        attributeName_ += byte;
        return;
    case State::AttributeEquals:
        if (byte == '"' || byte == '\'') {
            quote_ = byte;
            return TransitionState(State::AttributeValue);
        }
        if (byte == '>') {
            CompleteAttribute();
            return TransitionState(State::Text);
        }
        return;
    case State::AttributeValue:
        return StepAttributeValue(byte);
    case State::ValueReference:
        return StepReference(byte, State::AttributeValue, quote_, State::InTag);
    case State::Comment:
        return StepComment(byte);
    case State::CData:
        return StepCData(byte);
    }
}

void SimpleXMLParserPL::StepText(std::uint8_t byte) {
    if (byte == '<') return TransitionState(State::TagName);
    if (byte == '&') return TransitionState(State::TextReference);
    text_ += byte;
}

void SimpleXMLParserPL::StepReference(std::uint8_t byte, State owner, std::uint8_t ownerEnd,
                                      State afterOwner) {
    if (byte == ';') {
        reference_ += byte;
        return TransitionState(owner);
    }
    if (byte == ownerEnd) {
        // A reference without ";" ends where its text or value does and is passed on as it stands.
        TransitionState(owner);
        return TransitionState(afterOwner);
    }
    reference_ += byte;
}

void SimpleXMLParserPL::StepTagName(std::uint8_t byte) {
    const bool unnamed = tagName_.IsEmpty();
    if (byte == ' ') {
        if (!unnamed) TransitionState(State::InTag);
        return;
    }
    if (byte == '/') {
        if (unnamed) return TransitionState(State::EndTagName);
        emptyElement_ = true;
        return TransitionState(State::InTag);
    }
    if (byte == '>') return TransitionState(State::Text);
    tagName_ += byte;
    if (tagName_.Ref() == U8("![CDATA[")) {
        tagName_.erase(0);
        return TransitionState(State::CData);
    }
    if (tagName_.Ref() == U8("!--")) TransitionState(State::Comment);
}

void SimpleXMLParserPL::StepInTag(std::uint8_t byte) {
    switch (byte) {
    case ' ':
    case '?':
        return;
    case '/':
        emptyElement_ = true;
        return;
    case '>':
        return TransitionState(State::Text);
    default:
        emptyElement_ = false;
        return TransitionState(State::AttributeName);
    }
}

void SimpleXMLParserPL::StepAttributeValue(std::uint8_t byte) {
    if (byte == quote_) return TransitionState(State::InTag);
    if (byte == '&') return TransitionState(State::ValueReference);
    attributeValue_ += byte;
}

void SimpleXMLParserPL::StepComment(std::uint8_t byte) {
    if (byte == '-') {
        if (dashes_ < 2) ++dashes_;
        return;
    }
    if (byte == '>' && dashes_ >= 2) return TransitionState(State::Text);
    dashes_ = 0;
}

void SimpleXMLParserPL::StepCData(std::uint8_t byte) {
    if (byte == '>' && held_ == 2 && previous_[0] == ']' && previous_[1] == ']')
        return TransitionState(State::Text);
    if (held_ == 2) text_ += previous_[1];
    previous_[1] = previous_[0];
    previous_[0] = byte;
    if (held_ < 2) ++held_;
}

void SimpleXMLParserPL::TransitionState(State newState) {
    Exit(newState);
    Enter(newState);
    state_ = newState;
}

void SimpleXMLParserPL::Exit(State newState) {
    switch (state_) {
    case State::Text:
    case State::CData:
        return FlushText();
    case State::TextReference:
        return handler_->Characters(DecodeEscapeString());
    case State::EndTagName:
        if (newState == State::Text) handler_->EndElement(tagName_);
        return;
    case State::AttributeValue:
        if (newState != State::ValueReference) CompleteAttribute();
        return;
    case State::ValueReference:
        attributeValue_ += DecodeEscapeString();
        return;
    default:
        if (IsStartTagState(state_) && newState == State::Text) ReportTag();
        return;
    }
}

void SimpleXMLParserPL::Enter(State newState) {
    if (IsReferenceState(newState)) {
        reference_ = U8("&");
        return;
    }
    switch (newState) {
    case State::TagName:
        tagName_.erase(0);
        attributeCount_ = 0;
        dashes_ = 0;
        emptyElement_ = false;
        return;
    case State::InTag:
        if (attributeSlots_.size() == attributeCount_) attributeSlots_.emplace_back();
        attributeName_.erase(0);
        attributeValue_.erase(0);
        return;
    case State::AttributeName:
        attributeName_ += current_;
        return;
    case State::Comment:
        dashes_ = 0;
        return;
    case State::CData:
        held_ = 0;
        previous_[0] = previous_[1] = 0;
        return;
    default:
        return;
    }
}

void SimpleXMLParserPL::FlushText() {
    if (text_.IsEmpty()) return;
    handler_->Characters(text_);
    text_.erase(0);
}

void SimpleXMLParserPL::ReportTag() {
    // Declarations such as <!DOCTYPE ...> carry nothing the system reads.
    if (StartsWith(tagName_, '!')) return;
    handedOut_.clear();
    for (std::size_t i = 0; i < attributeCount_; ++i)
        handedOut_.push_back(&attributeSlots_[i]);
    if (StartsWith(tagName_, '?'))
        return handler_->DoProcessingInstructionElement(tagName_, handedOut_);
    handler_->StartElement(tagName_, handedOut_);
    if (emptyElement_) handler_->EndElement(tagName_);
}

void SimpleXMLParserPL::CompleteAttribute() {
    if (attributeSlots_.size() == attributeCount_) attributeSlots_.emplace_back();
    XMLAttributePair& slot = attributeSlots_[attributeCount_];
    slot.first = attributeName_.Ref();
    slot.second = attributeValue_.Ref();
    ++attributeCount_;
}

UStringRef<UTF8> SimpleXMLParserPL::DecodeEscapeString() {
    const UStringRef<UTF8> reference = reference_;
    const int byte = ReferenceByte(reference);
    if (byte < 0) return reference;
    decodedByte_ = static_cast<std::uint8_t>(byte);
    return UStringRef<UTF8>(&decodedByte_, &decodedByte_ + 1);
}

void SimpleXMLParserPL::Restart() noexcept {
    state_ = State::Text;
    held_ = 0;
    dashes_ = 0;
    emptyElement_ = false;
    attributeCount_ = 0;
    text_.erase(0);
    reference_.erase(0);
    tagName_.erase(0);
    attributeName_.erase(0);
    attributeValue_.erase(0);
    handedOut_.clear();
}
