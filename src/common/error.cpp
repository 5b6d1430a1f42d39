#include "common/error.h"

namespace vc {

Error Error::wrap(std::string_view context) const {
  std::string m(context);
  m += ": ";
  m += message_;
  return Error(std::move(m));
}

}  // namespace vc
