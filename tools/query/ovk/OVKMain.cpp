// The entry of ovk, the command-line relevance evaluator: reads the command line, prepares the
// process as the agent prepares itself (storage and library folders, character sets, the crypto
// library's FIPS mode, the inspector library list, the locale) and hands over to one of the
// three drivers: interactive questions, question files, or the agent's co-process.
//
// Exit status: 0 after a driver returns, 1 after "-help", 255 when the storage folder is unset
// or the crypto set-up fails, when "-o" lacks its file name, when an input could not be read or
// an answer could not be written, and after any other failure that reaches this level.
#include "agent/eval/context/EvalContext.h"
#include "agent/eval/context/InspectorLibraryList.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "files/storage/StoragePath.h"
#include "foundation/text/charset/InitializeICU.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "tools/query/contentlist/ClientGetDeploymentEncodingName.h"
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"
#include "tools/query/options/OVKOptionsManager.h"
#include "tools/query/ovk/LinuxOVK.h"
#include "tools/query/ovk/OVKOptions.h"
#include "tools/query/ovk/OVKStartUp.h"
#include "tools/query/ovk/OVKUnderSanitizer.h"
#include "tools/query/startup/QueryToolStartUp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>

namespace {

constexpr int cFailureStatus = -1; // seen by the parent as 255

void RunCoprocess(LinuxOVK& ovk) {
    OVKEvalContext context;
    // Anything the agent writes while a question runs is a request to stop it.
    OVKEvalContext::OvkTimingInspectorInterrupterPortHelper::The().SetDescriptor(0);
    ovk.EvaluateAsCoprocess(&context);
}

// Answers whether every input was read and every answer written.
bool RunQuestions(LinuxOVK& ovk, int argc, char** argv) {
    EvalContext context(nullptr);
    SetEvalContext(context, true);
    if (ovk.InputFiles().empty()) return ovk.Evaluate(&context);
    return ovk.Evaluate(argc, argv, &context);
}

int RunOVK(int argc, char** argv) {
    KeepStandardDescriptorsTaken();
    StoragePath::SetExecutableLocation(ExecutableLocation(argc, argv));
    initSignals();

    const OVKOptions options = ReadOVKOptions(argc, argv);
    if (options.help) {
        WriteOVKUsage(stderr);
        return 1;
    }
    if (options.usageError) {
        std::fputs("Error: -o needs the name of an output file.\n", stderr);
        WriteOVKUsage(stderr);
        return cFailureStatus;
    }
    ::umask(2);

    const OVKOptionsManager& folders = OVKOptionsManager::The();
    if (!SetStorageLocationFromOptions()) return cFailureStatus;

    // The masthead's path from the environment is local text: read it in the environment's
    // locale (the C locale would refuse every byte above 127).
    std::setlocale(LC_CTYPE, "");
    const FileLocation masthead = FindMastheadLocation();
    InitializeICU();
    const bool overrideToUTF8 = ZELClientSettingStore().GetBoolWithDefault(
        U8("_ZELClient_ClientEncoding_OverrideToUTF8"), false);
    InitializeEncoding(ClientGetDeploymentEncodingName(masthead), overrideToUTF8);
    StoragePath::SetLibLocation(folders.LibLocation());

    if (!SetUpOVKCrypto(masthead)) return cFailureStatus;
    AddApplicationToModuleList();
    std::setlocale(LC_CTYPE, "");

    LinuxOVK ovk = MakeLinuxOVK(options);
    if (options.coprocess) {
        RunCoprocess(ovk);
        return 0;
    }
    return RunQuestions(ovk, argc, argv) ? 0 : cFailureStatus;
}

// Ends the process with `status` once the C library's streams are written out (ovk keeps no
// buffered C++ stream). The drivers have closed their inputs and outputs by now; what is left for
// the exit handlers is the destructors of the static objects (every inspector registration
// taking itself out of its list, each cache freeing its entries) and the crypto library's
// clean-up, work whose only effect is on memory the ending process gives back whole. Under a
// sanitizer the process ends as usual, so that the leak check at exit sees everything freed.
int Leave(int status) {
#ifndef ZEL_OVK_UNDER_SANITIZER
    std::fflush(nullptr);
    ::_exit(status);
#endif
    return status;
}

int Run(int argc, char** argv) {
    try {
        return RunOVK(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Error: %s\n", failure.what());
    } catch (...) {
        std::fputs("Error: unknown failure\n", stderr);
    }
    return cFailureStatus;
}

} // namespace

int main(int argc, char** argv) {
    return Leave(Run(argc, argv));
}
