// evaluateFile: the reading loop from a question file through the questioner and the asker into
// the output file.
#include "agent/eval/context/EvaluateFile.h"

#include "agent/eval/context/EvalContext.h"
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/eval/context/LineTranscoder.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/QuestionAsker.h"
#include "agent/eval/questions/Questioner.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/readers/FileLineReader.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/streams/LineFlattener.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

ConstData Bytes(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return ConstData(bytes, bytes + std::strlen(text));
}

std::string Name(const IANANamedTextEncoding& encoding) {
    const ConstData name = encoding.Name();
    return std::string(reinterpret_cast<const char*>(name.begin()), name.Size());
}

void WriteErrorLine(LineReceiver& out, const char* prefix, const ICUResult& failure) {
    out.Receive(Bytes(prefix));
    out.Receive(Bytes(failure.what()));
    out.ReceiveLineBreak(Range<std::uint64_t>());
}

// Reads the input's lines into the questioner; a failure of the reading layer ends the input.
void FeedLines(const FileLocation& input, Questioner& questioner, LineReceiver& flattener,
               bool showErrors) {
    const Transcoder<IANANamedTextEncoding, UTF8> toZqv(GetZQVNamedTextEncoding());
    std::optional<FileLineReader> reader;
    try {
        reader.emplace(input);
        for (; reader->Unfinished(); ++*reader) {
            AutoUString<IANANamedTextEncoding> line;
            try {
                line = toZqv(reader->Line(), CharacterSet::Substitute);
            } catch (const ICUResult& failure) {
                if (showErrors)
                    WriteErrorLine(flattener, "E: Transcoding error (UTF-8 to ZQV) - ", failure);
                // A question in progress is dropped without being asked.
                questioner.Start(0);
                continue;
            }
            questioner.Receive(ConstData(line.Ref().begin(), line.Ref().end()));
            questioner.ReceiveLineBreak(Range<std::uint64_t>());
        }
    } catch (const ICUResult& failure) {
        if (showErrors)
            WriteErrorLine(flattener, "E: Transcoding error (input to UTF-8) - ", failure);
    }
}

} // namespace

bool evaluateFile(const FileLocation& input, const FileLocation& output, bool showErrors,
                  bool timing, bool evaluate, bool showTypes) {
    try {
        EvalContext context(nullptr);
        if (const EvalProcessTable* processes = EvalProcessTable::Registered())
            processes->Refresh(
                StoragePath::GetGlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS));
        SetEvalContext(context, true);

        FileWritingPath path(output, FileWritingPath::OpenNewFileOrAsNewFile());
        FileDataSink sink(path, 0);
        LineFlattener flattener;
        LineReceiver& flat = flattener(Bytes("\r\n"), sink);

        ExpressionMessageMaker messages;
        ovkGuardReceiver guard(&context, true);
        QuestionAsker asker(false);
        Questioner questioner;
        LineTranscoder transcoder(flat, Name(GetZQVNamedTextEncoding()), Name(GetLocalEncoding()),
                                  showErrors);
        LineReceiver& answers = asker(transcoder, guard, messages,
                                      {.showErrors = showErrors,
                                       .timing = timing,
                                       .evaluate = evaluate,
                                       .showTypes = showTypes});
        questioner(flat, answers);

        sink.Start();
        questioner.Start(0);
        FeedLines(input, questioner, flat, showErrors);
        questioner.ReceiveEnd(0);
        sink.ReceiveEnd();
        path.Close();
        return true;
    } catch (...) {
        return false;
    }
}
