// ZEL_ADDRESS_SANITIZER: 1 in a build under AddressSanitizer, whichever compiler made it (GCC
// defines __SANITIZE_ADDRESS__, clang answers __has_feature), 0 otherwise.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZEL_ADDRESS_SANITIZER
#define ZEL_ADDRESS_SANITIZER 0
#endif
