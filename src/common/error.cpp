#include "common/error.h"

#include <cstring>

#include "common/strings.h"

namespace vc {

Error Error::wrap(std::string_view context) const {
  std::string m(context);
  m += ": ";
  m += message_;
  return Error(std::move(m));
}

std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  return lowerFirst(strerror_r(err, buf, sizeof buf));
}

}  // namespace vc
