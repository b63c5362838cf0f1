// ManyVersionMaker: builds a ManyVersion from its text as the text streams in. Each run of digits
// becomes the next part (a value beyond 32 bits gives 4294967295); commas and white space in any
// number and mix separate parts without making empty ones; the first other byte ends the version,
// and the rest of the text is ignored. Parts beyond the 128th are dropped; parts not reached are
// set to 0 at the end of the stream. Text never causes an error.
#pragma once

#include "foundation/text/lexer/LexemeAcceptors.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/versions/ManyVersion.h"
#include "foundation/text/versions/ManyVersionLexer.h"
#include "foundation/text/versions/TextLexeme.h"

#include <cstdint>

class ManyVersionMaker : public NumeralLexemeAcceptor,
                         public CharacterLexemeAcceptor,
                         public TextLexemeAcceptor,
                         public EndLexemeAcceptor {
public:
    ManyVersionMaker();
    ManyVersionMaker(const ManyVersionMaker&) = delete;
    ManyVersionMaker& operator=(const ManyVersionMaker&) = delete;

    // Aims the maker at `target` and returns the receiver to stream the text into. Each stream
    // (Start .. ReceiveEnd) writes `target` from its first part; `target` must outlive it.
    DataReceiver& operator()(ManyVersion& target);

    void AcceptNumeral(TokenRange range, std::uint64_t value) override;
    void AcceptNumeralOverflow(TokenRange range) override;
    void AcceptCharacter(TokenRange range, std::uint8_t byte) override;
    void Reset() override;
    void AcceptEnd(TokenPosition length) override;
    void AcceptText(TokenRange range, ConstData text) override;
    // optional: the rest of the text after the version is ignored, its end too.
    void AcceptEndOfText(TokenRange) override {}

private:
    // Stores the next part, unless all parts are written.
    void Append(std::uint32_t part);

    std::uint32_t* start = nullptr;
    std::uint32_t* write = nullptr;
    ManyVersionLexer lexer;
};
