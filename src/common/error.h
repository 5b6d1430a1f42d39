#pragma once
// Error values in place of exceptions: a short lower-case message; wrapping keeps the cause after
// ": " the way the messages of this program are written ("decode mp3 x.mp3: unexpected end").
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vc {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, int systemError = 0)
      : message_(std::move(message)), systemError_(systemError) {}
  const std::string& message() const { return message_; }
  // The errno of the system call that failed, kept through wrapping; 0 for other errors.
  int systemError() const { return systemError_; }
  // "context: cause"
  Error wrap(std::string_view context) const;
  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  int systemError_ = 0;
};

template <class T>
using Result = std::expected<T, Error>;
using VoidResult = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }
// Returns the cause wrapped in context, for `return wrapError("open wav " + path, r.error());`
inline std::unexpected<Error> wrapError(std::string_view context, const Error& cause) {
  return std::unexpected(cause.wrap(context));
}

// The system's text of an errno value as the cause in a message, first letter lower-case
// ("no such file or directory"; "RFS specific error" keeps its acronym).
std::string errnoText(int err);
// "context: errno text", for `return failErrno("open " + path, errno);`
inline std::unexpected<Error> failErrno(std::string_view context, int err) {
  return std::unexpected(Error(errnoText(err), err).wrap(context));
}
// The process or the system ran out of descriptors (EMFILE, ENFILE): a passing shortage, not a
// fault of the file that could not be opened.
bool isDescriptorShortage(const Error& e);

}  // namespace vc
