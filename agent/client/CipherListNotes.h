// CipherListNotes: the start-up's note of how much of the agent's fixed cipher lists its TLS
// contexts can negotiate. A list replaces the cipher string of the TLS library's settings, but
// their protocol versions, security level and signature algorithms still apply to the context
// and can leave listed suites unusable; the debug log names those, so that a narrowed list never
// goes unnoticed. (The crypto set-up initialises the library without its configuration file, so
// a machine's system-wide TLS policy does not reach these contexts; the library's built-in
// settings do.)
#pragma once

// One debug line for each kind of context: the outgoing connections of both HTTP engines (under
// the masthead's TLS 1.2 requirement, so after the initialisation) and the peer server. A context
// that cannot be made is noted with the reason.
void NoteCipherListCoverage();
