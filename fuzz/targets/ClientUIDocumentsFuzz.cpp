// Fuzz target: bytes as one document from the agent to an initialised user-interface program,
// handled at a timer tick together with a take-all and a snooze, with the windows recorded. A
// document that does not read only drops its batch; nothing may crash, hang or leak, and the
// program must go on handling the next document.
#include "fuzz/targets/FuzzSupport.h"
#include "ui/clientui/ClientUIProgram.h"
#include "ui/clientui/tests/RecordingWindows.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A folder of the run's own for the program's support files, made once and removed at exit.
const std::string& BaseFolder() {
    static const Fuzz::ScratchFolder folder("clientui-fuzz");
    return folder.path;
}

constexpr Instant cNow(1'700'000'000'000'000);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue commands;
    ClientUIProgram program(
        readQ, writeQ, commands, [] { return cNow; }, [] {});
    InitializationInfo info;
    info.baseDirectory = FileLocation(EncodingCast<UStringRef<UTF8>>(BaseFolder()));
    program.ProcessInitializationInfo(info);
    ClientUITesting::RecordingWindows windows;
    program.SetWindows(windows.Windows());

    const auto* begin = reinterpret_cast<const UTF8::Unit*>(data);
    readQ.WriteMessage(UIMessage(0, CopiedUString<UTF8>(UStringRef<UTF8>(begin, begin + size))));
    commands.QueueCommand(UICommandType::TakeAllActions);
    commands.QueueCommand(UICommandType::ConfirmAction);
    program.TimerTick();
    commands.QueueCommand(UICommandType::SnoozeActions, 0, -15, 0xFFFF'FFFFu);
    program.TimerTick();

    // The next document is handled whatever the last one did.
    readQ.WriteMessage(UIMessage(
        0, CopiedUString<UTF8>(U8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ClientToUI>"
                                  "<ActionRequest><ID>7</ID><Title>T</Title></ActionRequest>"
                                  "</ClientToUI>"))));
    program.TimerTick();
    if (program.Actions().empty() || program.Actions().back().id != 7) std::abort();
    return 0;
}
