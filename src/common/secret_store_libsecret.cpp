// The Secret Service (GNOME Keyring, KWallet's bridge, KeePassXC...) through libsecret. The sync
// calls run their own main context, so any thread may use them; none may run under an engine lock.
#include <libsecret/secret.h>

#include <string>

#include "common/secret_store.h"

namespace vc {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.vowcaster.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Every failure of a call means the store could not be used here (no session bus, no service
// behind the name, a locked collection the user did not open): callers fall back as for a
// missing store, never to a clear-text copy.
Error fromGError(GError* error) {
  Error e = secretStoreUnavailable(error && error->message ? error->message : "");
  if (error) g_error_free(error);
  return e;
}

}  // namespace

Result<std::optional<std::string>> LibsecretStore::get(std::string_view name) {
  const std::string key(name);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
  if (error) {
    if (secret) secret_password_free(secret);
    return std::unexpected(fromGError(error));
  }
  if (!secret) return std::optional<std::string>();
  std::optional<std::string> out(secret);
  secret_password_free(secret);
  return out;
}

VoidResult LibsecretStore::set(std::string_view name, std::string_view secret) {
  if (secret.find('\0') != std::string_view::npos) return fail("secret contains a NUL byte");
  const std::string key(name);
  const std::string value(secret);
  const std::string label = "Vowcaster: " + key;
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                 nullptr, &error, "name", key.c_str(), nullptr);
  if (!ok || error) return std::unexpected(fromGError(error));
  return {};
}

VoidResult LibsecretStore::erase(std::string_view name) {
  const std::string key(name);
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
  if (error) return std::unexpected(fromGError(error));
  return {};
}

}  // namespace vc
