// Sites whose folder vanished under the running agent, recovered before each gather.
#pragma once

// Every site whose folder is gone (Site::NoticeVanishedFolder) is handled as a site whose stored
// data no longer loads: erased and gathered again. Waits while an action runs, since the action
// may still work on the files of its site. The master action site takes its masthead copies
// again from the installed action masthead; a site that kept its own masthead in the vanished
// folder cannot be gathered without it and is deleted. Main thread only.
void RecoverVanishedSiteFolders();
