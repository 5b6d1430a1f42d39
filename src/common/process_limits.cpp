/*
 * Raises the soft descriptor limit with one getrlimit and setrlimit pair, leaving the hard limit
 * unchanged.
 */
#include "common/process_limits.h"

#include <sys/resource.h>

namespace vc {

void raiseOpenFileLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == lim.rlim_max) return;
  lim.rlim_cur = lim.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace vc
