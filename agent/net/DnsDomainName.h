// GetDnsDomainName: the resolver's official (normally fully qualified) name of this host, which
// the evaluation contexts offer to the inspectors.
#pragma once

// Stores in *result a NUL-terminated copy of the name, in memory from `allocate`, and answers
// true. A null argument, a host name that cannot be read or resolved, or an allocation that
// fails answers false and leaves *result unchanged. The flag is not used. Raises nothing.
bool GetDnsDomainName(char** result, char* (*allocate)(unsigned long), bool unused);
