// The zone calls of the target system, with its results and errno values. The kernel's zone table
// is "proc/zones" below the platform root when that file exists: one zone a line, fields
// separated by tabs: id, name, raw status, init process id, boot arguments, brand, physical memory
// cap, scheduling class, flags (a 16-bit word; an empty field is an attribute the zone lacks,
// EINVAL). Without it the kernel knows one zone, "global", id 0, raw status 4 (running), init
// process 1. An id or name the kernel does not know fails with EINVAL; a text attribute longer
// than the caller's buffer fails with ENAMETOOLONG.
#pragma once

#include <sys/types.h>

#include <cstddef>

extern "C" {

int getzoneid();
int getzoneidbyname(const char* name);
ssize_t getzonenamebyid(int id, char* buffer, std::size_t length);
int zone_list(int* ids, unsigned* count);
ssize_t zone_getattr(int id, int attribute, void* buffer, std::size_t length);
}
