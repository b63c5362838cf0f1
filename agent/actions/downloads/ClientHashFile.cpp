// ClientHashFile: a file fed to a receiver in chunks under the agent's CPU budget, until its end
// or a stop request of the agent. Apart from the hash checks, whose debug log's function names
// clash with the control manager's stop reasons.
#include "agent/actions/downloads/VerifyHash.h"

#include "agent/control/ControlManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"

#include <array>

namespace {

constexpr std::size_t chunkSize = 2048;

} // namespace

bool ClientHashFile(const FileLocation& file, DataReceiver& receiver, std::uint64_t offset) {
    const FileReadingPath path(file, false);
    receiver.Start();
    std::array<std::uint8_t, chunkSize> block;
    bool whole = true;
    for (FileReadingLoop loop(Data(block.data(), block.size()), path, offset); loop.Unfinished();
         ++loop) {
        const ConstData chunk = *loop;
        receiver.Receive(chunk);
        ClientCpuBudget::The().Balance();
        if (ControlManager::The().GetStopRequest()) {
            whole = loop.Remaining() == chunk.Size();
            break;
        }
    }
    receiver.ReceiveEnd();
    return whole;
}
