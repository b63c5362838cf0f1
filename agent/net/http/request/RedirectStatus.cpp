// The redirect statuses.
#include "agent/net/http/request/RedirectStatus.h"

bool isRedirect(int status) {
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307;
}
