// The two builds of the settings layer. The agent reads and writes its configuration; the query
// tools (ovk, xovk) run beside a live agent and must never change it: in their build every
// settings and password-file writer fails without effect, the agent's configuration file is
// neither seeded nor re-permissioned, every read first looks for changed files, and a file that
// exists but cannot be loaded is reported on standard error.
//
// The build is chosen at link time: the settings library holds the agent's answer as a weak
// definition; the query tools link the object library agent_settings_querytool, whose strong
// definition takes its place whatever the link order.
#pragma once

// True in the query tools' build.
bool IsQueryToolSettingsBuild();
