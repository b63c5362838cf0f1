#include "foundation/formats/mime/StructuredField.h"

namespace {

// The members of `allowed` as a zero-terminated list: every byte from 33 on but the excluded.
struct AllowedTable {
    std::array<char, 257> members{};
    constexpr AllowedTable() {
        const char excluded[] = "()<>@,;:\\\".[]";
        unsigned n = 0;
        for (unsigned b = 33; b < 256; ++b) {
            bool out = false;
            for (const char* e = excluded; *e != 0; ++e)
                if (static_cast<unsigned char>(*e) == b) out = true;
            if (!out) members[n++] = static_cast<char>(b);
        }
        members[n] = 0;
    }
};

constexpr AllowedTable allowedTable;

} // namespace

const MIMEByteSet StructuredFieldMaker::special("),.:;<>@\\]");
const MIMEByteSet StructuredFieldMaker::allowed(allowedTable.members.data());

DataReceiver& StructuredFieldMaker::operator()(StructuredFieldReceiver& receiver) {
    receiver_ = &receiver;
    return *this;
}

void StructuredFieldMaker::Start() {
    lexeme_ = &DataReceiver::Ignore();
    escaped_ = false;
    depth_ = 0;
    state_ = State::between;
    receiver_->Start();
}

void StructuredFieldMaker::EndLexeme() {
    DataReceiver& ended = *lexeme_;
    lexeme_ = &DataReceiver::Ignore();
    state_ = State::between;
    ended.ReceiveEnd();
}

const std::uint8_t* StructuredFieldMaker::ReceiveDelimited(const std::uint8_t* p,
                                                           const std::uint8_t* end) {
    const std::uint8_t closing = state_ == State::quoted    ? '"'
                                 : state_ == State::comment ? ')'
                                                            : ']';
    const std::uint8_t* run = p;
    while (p < end) {
        const std::uint8_t byte = *p;
        if (escaped_) {
            escaped_ = false;
            ++p;
            continue;
        }
        if (byte == '\\') {
            lexeme_->Receive(ConstData(run, p));
            escaped_ = true;
            run = ++p;
            continue;
        }
        if (state_ == State::comment && byte == '(') {
            ++depth_;
        } else if (byte == closing && (state_ != State::comment || --depth_ == 0)) {
            lexeme_->Receive(ConstData(run, p));
            EndLexeme();
            return p + 1;
        }
        ++p;
    }
    lexeme_->Receive(ConstData(run, p));
    return p;
}

void StructuredFieldMaker::Receive(ConstData bytes) {
    const std::uint8_t* p = bytes.begin();
    const std::uint8_t* const end = bytes.end();
    const MIMEByteSet& extra = *receiver_->extraSpecial;
    while (p < end) {
        switch (state_) {
        case State::between: {
            const std::uint8_t byte = *p;
            if (byte == ' ' || byte == '\t') {
                ++p;
            } else if (special.Contains(byte) || extra.Contains(byte)) {
                ++p;
                receiver_->ReceiveSpecialCharacter(byte);
            } else if (byte == '"') {
                ++p;
                lexeme_ = &receiver_->StartQuotedString();
                lexeme_->Start();
                state_ = State::quoted;
            } else if (byte == '(') {
                ++p;
                depth_ = 1;
                lexeme_ = &receiver_->StartComment();
                lexeme_->Start();
                state_ = State::comment;
            } else if (byte == '[') {
                ++p;
                lexeme_ = &receiver_->StartDomainLiteral();
                lexeme_->Start();
                state_ = State::domain;
            } else if (allowed.Contains(byte)) {
                lexeme_ = &receiver_->StartAtom();
                lexeme_->Start();
                state_ = State::atom;
            } else {
                throw InvalidMIMEData();
            }
            break;
        }
        case State::atom: {
            const std::uint8_t* run = p;
            while (p < end && allowed.Contains(*p) && !extra.Contains(*p))
                ++p;
            lexeme_->Receive(ConstData(run, p));
            if (p < end) EndLexeme();
            break;
        }
        default:
            p = ReceiveDelimited(p, end);
            break;
        }
    }
}

void StructuredFieldMaker::ReceiveEnd() {
    lexeme_->ReceiveEnd();
    lexeme_ = &DataReceiver::Ignore();
    state_ = State::between;
    receiver_->ReceiveEnd();
}
