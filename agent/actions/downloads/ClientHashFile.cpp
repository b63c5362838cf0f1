// ClientHashFile: a file fed to a receiver in chunks under the agent's CPU budget, until its end
// or a stop request of the agent. Apart from the hash checks, whose debug log's function names
// clash with the control manager's stop reasons.
//
// The file is read ahead in large blocks, one read each; the receiver still gets 2048-byte chunks
// with a balance after each, so the pacing and the stop requests keep their grain.
#include "agent/actions/downloads/VerifyHash.h"

#include "agent/control/ControlManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t chunkSize = 2048;
constexpr std::size_t readAheadSize = 256 * 1024;

} // namespace

bool ClientHashFile(const FileLocation& file, DataReceiver& receiver, std::uint64_t offset) {
    const FileReadingPath path(file, false);
    receiver.Start();
    std::vector<std::uint8_t> block(readAheadSize);
    for (FileReadingLoop loop(Data(block.data(), block.size()), path, offset); loop.Unfinished();
         ++loop) {
        const ConstData read = *loop;
        for (std::size_t at = 0; at < read.Size(); at += chunkSize) {
            const ConstData chunk(read.Start() + at, std::min(chunkSize, read.Size() - at));
            receiver.Receive(chunk);
            ClientCpuBudget::The().Balance();
            if (ControlManager::The().GetStopRequest()) {
                const bool whole =
                    loop.Remaining() == read.Size() && at + chunk.Size() == read.Size();
                receiver.ReceiveEnd();
                return whole;
            }
        }
    }
    receiver.ReceiveEnd();
    return true;
}
