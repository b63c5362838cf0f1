// ovk's zero-initialised data made resident in one call before the static constructors run.
// The constructors of the inspector and type registrations write into nearly every page of it
// (some 130 pages), each first write a page fault of its own; one request to the kernel to
// populate the whole range for writing does the same work without a fault for every page. A
// kernel that does not know the request leaves the pages to be faulted in as before. Under a
// sanitizer the zero data is mostly the sanitizer's own, megabytes that a run never touches
// whole, and stays as it is.
#include "tools/query/ovk/OVKUnderSanitizer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Defined by the linker around the zero-initialised data.
extern "C" char __bss_start[], _end[];

#ifndef ZEL_OVK_UNDER_SANITIZER
namespace {

void PopulateZeroData(int, char**, char**) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto down = [page](std::uintptr_t address) { return address & ~(page - 1); };
    // From the first page that holds nothing but zero data: the page before it is shared with
    // the initialised data.
    const std::uintptr_t begin = down(reinterpret_cast<std::uintptr_t>(__bss_start) + page - 1);
    const std::uintptr_t end = down(reinterpret_cast<std::uintptr_t>(_end) + page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Run by the C library before any constructor of the program or of its libraries.
using PreinitFunction = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".preinit_array")]] const PreinitFunction populateZeroData =
    &PopulateZeroData;

} // namespace
#endif
