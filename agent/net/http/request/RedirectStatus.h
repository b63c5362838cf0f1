// The statuses that both HTTP engines follow as redirects.
#pragma once

// True for 300, 301, 302, 303 and 307; not for 304, 305, 306 or 308.
bool isRedirect(int status);
