// ZEL_OVK_UNDER_SANITIZER: defined when ovk is built with a sanitizer (address, thread or
// memory), whose run differs where ovk takes short cuts with its memory at start and at exit.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define ZEL_OVK_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_OVK_UNDER_SANITIZER 1
#endif
