#pragma once
// The local credential vault: the operator's Spotify login kept as a reminder in one file,
// "spotify_vault.dat": standard Base64 of a 12-byte nonce followed by the AES-256-GCM sealing of
// {"email","password"}. The key is SHA-256 of a random 32-byte per-user secret, the host name,
// "::" and the vault's folder: the secret lives in the secret store (or, when there is none, in a
// 0600 key file beside the vault), so a vault copied to another computer or folder cannot be opened.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/json_read.h"
#include "common/paths.h"
#include "common/ranked_mutex.h"
#include "common/secret_store.h"

namespace vc {
class JsonWriter;
}

namespace vc::spotify {

struct VaultCredentials {
  std::string Email;
  std::string Password;
  bool operator==(const VaultCredentials&) const = default;
};

inline constexpr std::string_view kVaultFileName = "spotify_vault.dat";
// Where the per-user secret lives when no secret store is reachable.
inline constexpr std::string_view kVaultKeyFileName = "spotify_vault.key";
// The secret store entry of the per-user vault secret.
inline constexpr std::string_view kVaultSecretName = "spotify-vault-secret";

using VaultKey = std::array<unsigned char, 32>;

// <config>/Vowcaster/spotify_vault.dat, or <temp>/Vowcaster/spotify_vault.dat without a config folder.
std::filesystem::path defaultVaultPath(const Paths& paths);
// SHA-256(secret ‖ host name ‖ "::" ‖ folder of the vault file).
VaultKey deriveLocalVaultKey(std::string_view vaultPath, std::string_view secret, std::string_view hostName);

class Vault {
 public:
  // Start-up thread. hostName: this computer's name (vc::hostName() in production).
  Vault(SecretStore& secrets, std::string hostName, std::filesystem::path defaultPath);
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;

  // Any thread, no engine lock held (file, cipher and secret-store work). An empty path means
  // the default path. Replaces any earlier vault; credentials too large for the vault's reader are
  // refused and the earlier vault stays.
  VoidResult SaveVault(const std::filesystem::path& path, const VaultCredentials& credentials);
  // Any thread, no engine lock held. A missing file gives empty credentials and no error; anything
  // but a regular file there is an error.
  Result<VaultCredentials> LoadVault(const std::filesystem::path& path);

 private:
  Result<std::string> secretForSaveLocked(const std::filesystem::path& keyFile);

  SecretStore& secrets_;
  const std::string hostName_;
  const std::filesystem::path defaultPath_;
  // Serialises secret creation with the write that uses it, so a vault is never sealed under a
  // secret that a racing save has just replaced. Never taken with the controller lock held; the
  // secret store's own lock nests inside it.
  RankedMutex mu_{LockRank::Spotify, "spotify vault"};
};

// Any thread. Credentials whose vault the vault's reader could not take back are refused, naming
// what is too long: "password too long for the vault", or "e-mail too long for the vault".
VoidResult checkVaultCredentialsFit(const VaultCredentials& credentials);

// {"email","password"}
void writeVaultCredentialsJson(JsonWriter& w, const VaultCredentials& c);
Result<VaultCredentials> readVaultCredentials(const json::Json& obj);

// Standard Base64 with "=" padding; the decoder ignores line breaks, as the standard decoder does.
std::string base64Encode(std::string_view bytes);
Result<std::string> base64Decode(std::string_view text);

}  // namespace vc::spotify
