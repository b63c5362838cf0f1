// LinuxOVK::EvaluateAsCoprocess: ovk's co-process mode ("-qc"). A child-worker protocol worker
// on standard input and output serves the agent's fast queries through the co-process request
// handler until the agent says goodbye, the idle time-out expires or the conversation fails.
#include "tools/query/ovk/LinuxOVK.h"

#include "agent/eval/childworker/FileDescriptor.h"
#include "agent/eval/childworker/Worker.h"
#include "agent/main/ProcessTable.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "tools/query/coprocess/OVKChildRequestHandler.h"

#include <unistd.h>

void LinuxOVK::EvaluateAsCoprocess(OVKEvalContext* context) {
    // Every failure ends the co-process quietly: the agent learns of it through the protocol
    // (the error header the worker wrote, or the closed pipe).
    try {
        ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
            StoragePath::GetGlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS));
        OVKChildRequestHandler handler(context);
        ChildWorker::Worker worker(handler);
        FileDescriptor input(STDIN_FILENO);
        FileDescriptor output(STDOUT_FILENO);
        worker.init(input, output);
        worker.work();
    } catch (...) {
    }
}
