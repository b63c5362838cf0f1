// The relevance "execution": every usage event of a named application in log order (the starts
// and ends of its processes and the sampling periods around them), with its kind, time, and the
// executable's path, modification time and version. A value keeps its own copies of the texts, so
// it reads its own event however far the listing has gone on.
#include "agent/inspectors/usage/ApplicationEventStream.h"

#include "foundation/text/strings/CopiedUString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/time/Moment.h"

#include <cstdint>

namespace {

class execution {
public:
    static constexpr const char* inspectorTypeName = "execution";

    execution(const inspector_string& identity, const ExecutionEvent& event)
        : identity(identity.Text()), time(event.time), kind(event.kind),
          modificationTime(event.start), path(event.path.Ref()), versionInfo(event.version.Ref()) {}

    CopiedUString<UTF8> identity;
    Instant time;
    std::uint32_t kind;
    Instant modificationTime;
    CopiedUString<UTF8> path;
    CopiedUString<UTF8> versionInfo;
};

class execution_app_iterator {
public:
    execution First(const inspector_string& name) {
        events.Reset();
        return Next(name);
    }
    execution Next(const inspector_string& name) {
        RefuseDuringContentRelevance(true);
        if (!events.Fetch(name)) throw NoSuchObject();
        return execution(name, events.Event());
    }

private:
    ApplicationEventStream events;
};

inspector_string ExecutionIdentity(Of, const execution& event) {
    return UTF8ToInspectorString(event.identity.Ref());
}

moment ExecutionTime(Of, const execution& event) {
    return AsMoment(event.time);
}

inspector_string ExecutionType(Of, const execution& event) {
    switch (event.kind) {
    case ExecutionEvent::SamplingStart:
        return UTF8ToInspectorString(U8("Start Sampling"));
    case ExecutionEvent::ProgramStart:
        return UTF8ToInspectorString(U8("Application Start"));
    case ExecutionEvent::ProgramEnd:
        return UTF8ToInspectorString(U8("Application End"));
    case ExecutionEvent::SamplingEnd:
        return UTF8ToInspectorString(U8("End Sampling"));
    default:
        throw NoSuchObject();
    }
}

inspector_string ExecutionPath(Of, const execution& event) {
    return UTF8ToInspectorString(event.path.Ref());
}

moment ExecutionModTime(Of, const execution& event) {
    return AsMoment(event.modificationTime);
}

inspector_string ExecutionVersionInfo(Of, const execution& event) {
    return UTF8ToInspectorString(event.versionInfo.Ref());
}

const Type<execution, FingerprintingChoice::notFingerprinted> executionType;
const IteratedPropertyByIndexOfWorld<execution_app_iterator, execution, inspector_string>
    executions("execution", "executions", &execution_app_iterator::First,
               &execution_app_iterator::Next);
const Prop eventIdentity("identity", "identites", &ExecutionIdentity);
const Prop eventTime("time", "times", &ExecutionTime);
const Prop eventType("type", "types", &ExecutionType);
const Prop eventPath("path", "paths", &ExecutionPath);
const Prop eventModificationTime("modification time", "modification times", &ExecutionModTime);
const Prop eventVersionInfo("version info", "version infos", &ExecutionVersionInfo);

} // namespace
