/*
 * Builds and recognises the error for an unreachable store, and implements the store kept in
 * memory. That error is identified by its message text alone, so both helper functions depend on
 * the same constant. Each store method holds mu_ throughout, and get, set and erase check
 * available_ before touching the map.
 */
#include "common/secret_store.h"

namespace vc {

bool isSecretStoreUnavailable(const Error& e) {
  const std::string& m = e.message();
  // The constant must be the whole message or be followed by a colon, so text that merely begins
  // with the same words does not match.
  return m.compare(0, kSecretStoreUnavailable.size(), kSecretStoreUnavailable) == 0 &&
         (m.size() == kSecretStoreUnavailable.size() || m[kSecretStoreUnavailable.size()] == ':');
}

Error secretStoreUnavailable(std::string_view detail) {
  std::string m(kSecretStoreUnavailable);
  if (!detail.empty()) m.append(": ").append(detail);
  return Error(std::move(m));
}

Result<std::optional<std::string>> MemorySecretStore::get(std::string_view name) {
  std::lock_guard<RankedMutex> lock(mu_);
  if (!available_) return std::unexpected(secretStoreUnavailable());
  const auto it = secrets_.find(name);
  if (it == secrets_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

VoidResult MemorySecretStore::set(std::string_view name, std::string_view secret) {
  std::lock_guard<RankedMutex> lock(mu_);
  if (!available_) return std::unexpected(secretStoreUnavailable());
  secrets_.insert_or_assign(std::string(name), std::string(secret));
  return {};
}

VoidResult MemorySecretStore::erase(std::string_view name) {
  std::lock_guard<RankedMutex> lock(mu_);
  if (!available_) return std::unexpected(secretStoreUnavailable());
  if (const auto it = secrets_.find(name); it != secrets_.end()) secrets_.erase(it);
  return {};
}

void MemorySecretStore::setAvailable(bool available) {
  std::lock_guard<RankedMutex> lock(mu_);
  // The map is left alone, so secrets stored earlier are found again once the store is switched
  // back on.
  available_ = available;
}

}  // namespace vc
