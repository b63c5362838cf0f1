// The debug log's detail for the tests, apart from the stop reasons whose names its messages share.
#include "agent/client/tests/DebugLogDetail.h"

#include "agent/control/log/EMsg.h"

namespace ClientTesting {

void SetDebugLogDetail(OptionValues& values) {
    EMsg::SetLogDetail(values);
}

} // namespace ClientTesting
