#include "common/error.h"

#include <cerrno>
#include <cstring>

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
  std::string text = strerror_r(err, buf, sizeof buf);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool isDescriptorShortage(const Error& e) { return e.systemError() == EMFILE || e.systemError() == ENFILE; }

}  // namespace vc
