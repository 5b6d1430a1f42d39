#pragma once
// Limits of the program's own process.

namespace vc {

// Start-up. Raises the soft limit of open descriptors to the hard limit: every local connection
// holds a descriptor for as long as it is open, and the usual soft limit of 1,024 would otherwise
// let a burst of them block every new request. Failures leave the limit as it was.
void raiseOpenFileLimit();

}  // namespace vc
