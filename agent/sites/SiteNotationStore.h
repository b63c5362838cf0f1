// The notation store as the sites use it: every content file of a site keeps its notations in
// the site database under the site's name, with its working copy beside the content file in the
// site's folder. The agent installs it at start-up.
#pragma once

class NotationRestoreTarget;

// Makes the store every content file's NotationFile; restoring reaches `target`.
void InstallSiteNotationStore(NotationRestoreTarget* target);
