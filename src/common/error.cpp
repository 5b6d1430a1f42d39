#include "common/error.h"

#include <cerrno>
#include <cstring>

#include "common/strings.h"

namespace vc {

Error Error::wrap(std::string_view context) const {
  std::string m(context);
  m += ": ";
  m += message_;
  return Error(std::move(m), systemError_);
}

std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  return lowerFirst(strerror_r(err, buf, sizeof buf));
}

bool isDescriptorShortage(const Error& e) { return e.systemError() == EMFILE || e.systemError() == ENFILE; }

}  // namespace vc
