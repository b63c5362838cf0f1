// LinuxOVK::Evaluate(argc, argv, context): the file driver. Each input file is one pass of the
// questioner, so a question never runs on from one file into the next. Files are read as
// streams, so pipes and named pipes serve as well as plain files; a file that cannot be read, or
// that holds a line longer than ovk takes, is reported on standard error, the next file is still
// answered, and the run fails.
//
// A line that cannot be converted never reaches the questioner, which only learns that a
// question is complete when the next line begins. So when the failing line begins a new line of
// its own (it does not start with a blank), the question in progress is complete and is answered
// first; a failing continuation line belongs to that question, which is dropped. The "E: " line
// always stands on a line of its own, even after a question's echoed text.
#include "agent/eval/context/EvalContext.h"
#include "agent/main/ProcessTable.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/readers/FileLineReader.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "tools/query/ovk/InvalidCharacterErrors.h"
#include "tools/query/ovk/LineInput.h"
#include "tools/query/ovk/LinuxOVK.h"
#include "tools/query/ovk/OVKRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Ends the output line a question's echo left open, so that an error line stands alone.
void EndOpenLine(CoutLineReceiver& output) {
    if (!output.AtLineStart()) output.ReceiveLineBreak(Range<std::uint64_t>());
}

// Ends the open line and passes the answers so far on, so that a message on standard error
// follows them where both outputs meet.
void EndAnswersBeforeMessage(CoutLineReceiver& output) {
    EndOpenLine(output);
    output.Flush();
}

bool StartsWithBlank(const UStringRef<UTF8>& line) {
    return !line.IsEmpty() && (line.begin()[0] == ' ' || line.begin()[0] == '\t');
}

// Reports a line that cannot be converted in place of the question it belongs to.
void SendInvalidLine(OVKRun& run, const UStringRef<UTF8>& line, CharacterSetResult& failure) {
    // The line ends the question in progress, which is complete: it is answered.
    if (!StartsWithBlank(line)) run.questioner.ReceiveEnd(0);
    EndOpenLine(run.output);
    SendInvalidCharacterError(run.output, failure);
    run.questioner.Start(0);
}

// Feeds one file's lines to the questioner and answers its last question.
void EvaluateFile(OVKRun& run, const std::string& name) {
    const Transcoder<IANANamedTextEncoding, UTF8> toZqv(GetZQVNamedTextEncoding());
    // The label is the opened set's standard name; UTF-8 into UTF-8 is a copy of the bytes.
    const bool zqvIsUTF8 = GetZQVEncodingName() == GetUTF8EncodingName();
    for (FileLineReader reader{CommandLineLocation(name), GetLocalEncoding(),
                               EditLine::cMaximumLineBytes};
         reader.Unfinished() && !run.output.Failed(); ++reader) {
        if (zqvIsUTF8) {
            run.FeedLine(ConstData(reader.Line().begin(), reader.Line().end()));
            continue;
        }
        AutoUString<IANANamedTextEncoding> text;
        try {
            text = toZqv(reader.Line(), CharacterSet::Stop);
        } catch (CharacterSetResult& failure) {
            SendInvalidLine(run, reader.Line(), failure);
            continue;
        }
        run.FeedLine(ConstData(text.Ref().begin(), text.Ref().end()));
    }
    run.questioner.ReceiveEnd(0);
}

// A pass over the process table reads every running process. The run takes it at once only when
// usage statistics are kept, which the pass records; otherwise the first question that reads
// the table takes it.
void PrepareProcessTable() {
    ProcessTable& table = ProcessTable::TheProcessTable();
    if (table.SummaryEnabled() || table.ServerStatisticsEnabled())
        table.BeginLoop();
    else
        table.RequestRefresh();
}

} // namespace

bool LinuxOVK::Evaluate(int, char**, EvalContext* context) {
    RefreshUsageStatistics();
    PrepareProcessTable();
    OVKRun run(outputFile, context);
    run.SwitchOnCatalogue();
    run.Bind(timing, showTypes);
    bool readable = true;
    for (const std::string& name : inputFiles) {
        if (run.output.Failed()) break;
        run.questioner.Start(0);
        try {
            EvaluateFile(run, name);
        } catch (const FileIOError& failure) {
            const int code = failure.GetCode() != 0 ? failure.GetCode() : errno;
            EndAnswersBeforeMessage(run.output);
            std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(code));
            readable = false;
        } catch (const LineTooLong& failure) {
            EndAnswersBeforeMessage(run.output);
            std::fprintf(stderr, "%s: a line is longer than %zu bytes\n", name.c_str(),
                         failure.Limit());
            readable = false;
        } catch (CharacterSetResult& failure) {
            // The question in progress is left unanswered: the rest of the file is unknown.
            EndOpenLine(run.output);
            SendInvalidCharacterErrorFile(run.output, failure, name);
            run.questioner.Start(0);
        }
    }
    const bool written = run.Close();
    return readable && written;
}
