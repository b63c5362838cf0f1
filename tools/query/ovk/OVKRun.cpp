// OVKRun: building and binding the objects of one driver run.
#include "tools/query/ovk/OVKRun.h"

#include "agent/eval/context/EvalContext.h"
#include "agent/main/ProcessTable.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "tools/query/dump/InvalidInspectorsDumpFile.h"
#include "tools/query/ovk/InvalidCharacterErrors.h"

OVKRun::OVKRun(const std::string& outputFile, EvalContext* context)
    : output(CommandLineLocation(outputFile)), guard(context, true) {}

void OVKRun::SwitchOnCatalogue() {
    try {
        if (visitor.SetDumpFile()) asker.SetVisitor(&visitor);
    } catch (const InvalidInspectorsDumpFile& failure) {
        SendInvalidDumpInspectorsFileError(output, failure.Message());
    } catch (...) {
        SendInvalidDumpInspectorsFileError(output, nullptr);
    }
}

void OVKRun::Bind(bool timing, bool showTypes) {
    LineReceiver& answers =
        asker(output, guard, messages, {.timing = timing, .showTypes = showTypes});
    questioner(output, answers);
}

void OVKRun::FeedLine(ConstData text) {
    questioner.Receive(text);
    questioner.ReceiveLineBreak(Range<std::uint64_t>());
}

FileLocation CommandLineLocation(const std::string& name) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    return UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + name.size()));
}

bool OVKRun::Close() {
    const bool toStandardOutput = output.WritesToStandardOutput();
    const bool written = output.Close();
    // With an output file, standard output still gets the line end at the end of typed input.
    return (toStandardOutput || CoutLineReceiver::FlushStandardOutput()) && written;
}

void RefreshUsageStatistics() {
    ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
        StoragePath::GetGlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS));
}
