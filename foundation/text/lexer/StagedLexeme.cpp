// Running the stages of a staged token one after another, across chunk boundaries.
#include "foundation/text/lexer/StagedLexeme.h"

#include "foundation/text/lexer/LexerExceptions.h"

void StagedLexeme::Start(TokenPosition) {
    stage = nullptr;
}

bool StagedLexeme::BeginStage(TokenRange soFar, const ConstBuffer& buffer) {
    stage = NextLexeme(soFar, *buffer.Cursor());
    if (!stage) return false;
    stageStart = soFar.second;
    stage->Start(stageStart);
    return true;
}

void StagedLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    const std::uint8_t* first = buffer.Cursor();
    const auto position = [&] { return CursorPosition(buffer, range.second, first); };
    if (!stage && (buffer.IsEmpty() || !BeginStage(TokenRange{range.first, position()}, buffer)))
        return;
    for (;;) {
        const TokenPosition before = position();
        stage->Lex(TokenRange{stageStart, before}, buffer);
        if (buffer.IsEmpty()) return;
        // A fresh stage that takes nothing would be chosen again for the same byte forever.
        if (before == stageStart && position() == before) throw LexemeConsumedNothing();
        if (!BeginStage(TokenRange{range.first, position()}, buffer)) return;
    }
}

void StagedLexeme::End(TokenRange range) {
    if (Lexeme* open = stage) {
        stage = nullptr;
        open->End(TokenRange{stageStart, range.second});
    }
}
