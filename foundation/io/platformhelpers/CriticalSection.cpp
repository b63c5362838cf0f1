// Tokens that share one hold of a lock.
#include "foundation/io/platformhelpers/CriticalSection.h"

CriticalSectionTokenPL::CriticalSectionTokenPL(UnixPlatform::AccessLock& lock)
    : hold_(std::make_shared<AccessLocker>(lock)) {}
