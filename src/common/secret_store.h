#pragma once
// The per-user secret store: small named secrets (the text-to-speech key, the vault secret) kept
// by the desktop's credential service, never in the program's own files.
//
// Every operation answers with a Result. A secret that is not there is not an error (get gives
// nothing, erase succeeds). An error means the store could not be asked; when the reason is that
// no store is reachable at all, the error says "secret store unavailable" (isSecretStoreUnavailable),
// so callers can tell "no store here" from "store here, secret absent".
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/ranked_mutex.h"

namespace vc {

inline constexpr std::string_view kSecretStoreUnavailable = "secret store unavailable";

// True for the errors of a store that cannot be reached.
bool isSecretStoreUnavailable(const Error& e);
// "secret store unavailable" or "secret store unavailable: detail".
Error secretStoreUnavailable(std::string_view detail = {});

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Any thread; may block (D-Bus). Nothing when no secret of that name is stored.
  virtual Result<std::optional<std::string>> get(std::string_view name) = 0;
  // Any thread; may block. Replaces a stored secret of that name.
  virtual VoidResult set(std::string_view name, std::string_view secret) = 0;
  // Any thread; may block. Succeeds when no such secret is stored.
  virtual VoidResult erase(std::string_view name) = 0;
};

// A store in memory, for tests and as the stand-in of one run. Can be switched to behave as an
// unreachable store.
class MemorySecretStore final : public SecretStore {
 public:
  Result<std::optional<std::string>> get(std::string_view name) override;
  VoidResult set(std::string_view name, std::string_view secret) override;
  VoidResult erase(std::string_view name) override;
  // Any thread.
  void setAvailable(bool available);

 private:
  RankedMutex mu_{LockRank::Leaf, "memory secret store"};
  bool available_ = true;
  std::map<std::string, std::string, std::less<>> secrets_;
};

// The desktop's Secret Service over D-Bus (libsecret), schema "org.vowcaster.Secret", one item per
// name (attribute "name"), in the default collection. Without a reachable service every call
// fails with "secret store unavailable: ...".
class LibsecretStore final : public SecretStore {
 public:
  Result<std::optional<std::string>> get(std::string_view name) override;
  VoidResult set(std::string_view name, std::string_view secret) override;
  VoidResult erase(std::string_view name) override;
};

}  // namespace vc
