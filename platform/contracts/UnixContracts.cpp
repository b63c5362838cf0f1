// Process contracts on a machine without them: no template is made and nothing is abandoned.
#include "platform/contracts/UnixContracts.h"

namespace UnixPlatform {

int ActivateContractTemplate() {
    return -1;
}

void FreeContractTemplate(int) {}

void AbandonChildContract() {}

} // namespace UnixPlatform
