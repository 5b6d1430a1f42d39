/*
 * Turns login credentials into an encrypted file and back. Saving builds JSON, seals it with
 * AES-256-GCM and writes nonce, ciphertext and tag as one Base64 text; loading walks the same
 * steps backwards. The key itself is not stored: both directions derive it again, so they must
 * agree on path, host name and secret. Saving picks or creates the secret under the mutex and
 * holds that mutex until the vault is written, while loading tries the secret from the store and
 * then the one from the key file.
 */
#include "spotify/vault.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/file_reader.h"
#include "common/file_writer.h"
#include "common/json_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace fs = std::filesystem;

namespace vc::spotify {
namespace {

// These sizes fix the stored layout: bytes 0 to 11 are the nonce, the last 16 are the tag, and the
// ciphertext lies between. Changing the nonce or tag size makes existing vaults unreadable, and
// changing the secret size makes stored secrets fail the length check in secretFromHex.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kSecretSize = 32;
// The vault and its key file are a few hundred bytes; anything this large is not ours.
constexpr uint64_t kVaultFileLimit = 1 << 20;

std::string opensslText() {
  // Takes the oldest entry off this thread's OpenSSL error queue, so a second call reports the
  // next entry rather than the same one.
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown error";
  // ERR_error_string_n cuts the text to the buffer and always ends it with a NUL, so a long
  // message is shortened, not overrun.
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

// Reads a whole small file. Nothing (and no error) when it does not exist; anything but a regular
// file (a FIFO would hold the request forever) is an error.
Result<std::optional<std::string>> readSmallFile(const fs::path& path) {
  return readRegularFileIfPresent(path.string(), kVaultFileLimit);
}

// Writes a file that readSmallFile must read back: refused, and the old file kept, when it could not.
VoidResult writeSmallFile(const fs::path& path, std::string_view data) {
  if (auto fits = checkReadBackSize(path.string(), data.size(), kVaultFileLimit); !fits) return fits;
  return writeFileAtomic(path, data, 0600);
}

// The vault file's size for credentials: Base64 of the nonce, the sealed JSON and the tag.
uint64_t vaultFileSize(const VaultCredentials& c) {
  // Must build the same JSON as SaveVault, trimmed e-mail included, or the size check and the real
  // file would disagree.
  JsonWriter w;
  writeVaultCredentialsJson(w, {trimSpace(c.Email), c.Password});
  // GCM ciphertext is as long as its plaintext, so only the nonce and tag add bytes. For 60 bytes
  // of JSON this is 12 + 60 + 16 = 88, and Base64 rounds up to 30 groups of three, giving 120
  // characters.
  const uint64_t sealed = kNonceSize + w.str().size() + kTagSize;
  return (sealed + 2) / 3 * 4;
}

// Creates dir and its missing parents with mode 0700.
VoidResult makeDirs(const fs::path& dir) {
  fs::path built;
  // Goes from the root down, one component at a time, because mkdir creates a single level.
  // Folders that already exist answer EEXIST and keep their mode.
  for (const auto& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return fail("mkdir " + built.string() + ": " + errnoText(errno));
  }
  std::error_code ec;
  // EEXIST is also the answer when a plain file has the name, so the final path is checked to be a
  // folder. An empty dir skips the loop and fails here.
  if (!fs::is_directory(dir, ec)) return fail("mkdir " + dir.string() + ": not a directory");
  return {};
}

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a plain char of 0x80 or above could be negative, and the shift
  // would then index outside the digit table.
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// The 32 secret bytes of a stored hex text; nothing when it is not one.
std::optional<std::string> secretFromHex(std::string_view text) {
  // Trimming drops the newline that secretForSaveLocked writes after the hex in the key file.
  const std::string t = trimSpace(text);
  if (t.size() != kSecretSize * 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < t.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = nibble(t[i]), lo = nibble(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Both nibbles are known to be 0 to 15 here, so the pair fits one byte: "7f" gives 7 * 16 + 15
    // = 127.
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

Result<std::string> randomBytes(size_t n) {
  std::string out(n, '\0');
  // RAND_bytes reports success only as 1; its failures can be 0 or -1, so a plain truth test would
  // accept -1.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    return fail("read random bytes: " + opensslText());
  return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Returns the ciphertext with the 16-byte tag appended, the order openSealed expects. The nonce is
// not included; SaveVault puts it in front.
Result<std::string> seal(const VaultKey& key, std::string_view nonce, std::string_view plain) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The order is fixed: choose the cipher, set the nonce length, then hand over key and nonce. The
  // last call reads as many nonce bytes as the length set before it.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), reinterpret_cast<const unsigned char*>(nonce.data())) != 1)
    return fail("cipher setup: " + opensslText());
  std::string out(plain.size() + kTagSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int len = 0, total = 0;
  if (EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return fail("seal vault: " + opensslText());
  total = len;
  // For GCM this step adds no ciphertext but completes the tag, so it has to run before the tag is
  // fetched.
  if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1) return fail("seal vault: " + opensslText());
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), o + total) != 1)
    return fail("seal vault: " + opensslText());
  out.resize(static_cast<size_t>(total) + kTagSize);
  return out;
}

// The opened JSON text, or nothing when authentication fails.
std::optional<std::string> openSealed(const VaultKey& key, std::string_view nonce, std::string_view sealed) {
  // Exactly 16 bytes is accepted and means an empty ciphertext with its tag.
  if (sealed.size() < kTagSize) return std::nullopt;
  const std::string_view cipher = sealed.substr(0, sealed.size() - kTagSize);
  // A copy is needed because the control call that sets the tag takes a non-const pointer.
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // A failed setup also gives nothing, so LoadVault treats it like a wrong key and goes on to the
  // next candidate.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), reinterpret_cast<const unsigned char*>(nonce.data())) != 1)
    return std::nullopt;
  std::string out(cipher.size() + 16, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int len = 0, total = 0;
  // The bytes written here are not yet authenticated. They must not be used before
  // EVP_DecryptFinal_ex has compared the tag, which is why out is returned only after that call.
  if (EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(cipher.data()),
                        static_cast<int>(cipher.size())) != 1)
    return std::nullopt;
  total = len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1)
    return std::nullopt;
  total += len;
  out.resize(static_cast<size_t>(total));
  return out;
}

fs::path keyFileBeside(const fs::path& vaultPath) { return vaultPath.parent_path() / std::string(kVaultKeyFileName); }

// A missing file, a read error and malformed hex all come back as nothing, so callers see each of
// them as having no key file secret.
std::optional<std::string> readKeyFile(const fs::path& keyFile) {
  auto data = readSmallFile(keyFile);
  if (!data || !*data) return std::nullopt;
  return secretFromHex(**data);
}

}  // namespace

fs::path defaultVaultPath(const Paths& paths) {
  const fs::path base = paths.configDir.empty() ? paths.tempDir : paths.configDir;
  return base / "Vowcaster" / std::string(kVaultFileName);
}

VaultKey deriveLocalVaultKey(std::string_view vaultPath, std::string_view secret, std::string_view hostName) {
  std::string material(secret);
  // Only the folder goes into the key, so renaming the vault within its folder keeps it readable
  // while moving it does not. Changing the order or the separator would lock out every existing
  // vault.
  material.append(hostName).append("::").append(pathDir(vaultPath));
  VaultKey key{};
  // SHA-256 yields exactly the 32 bytes that VaultKey holds and AES-256 takes.
  SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key.data());
  return key;
}

// The secret store is held by reference and must outlive the vault.
Vault::Vault(SecretStore& secrets, std::string hostName, fs::path defaultPath)
    : secrets_(secrets), hostName_(std::move(hostName)), defaultPath_(std::move(defaultPath)) {}

// The caller must hold mu_. A valid secret already present is reused; a new one is made only when
// none can be read. If the store cannot be read, or refuses the new secret, the key file takes
// over.
Result<std::string> Vault::secretForSaveLocked(const fs::path& keyFile) {
  if (auto stored = secrets_.get(kVaultSecretName)) {
    if (*stored)
      if (auto secret = secretFromHex(**stored)) return *secret;
    // Reached when the store answered but has no entry, or has one that is not 64 hex digits; such
    // an entry is replaced.
    auto fresh = randomBytes(kSecretSize);
    if (!fresh) return fresh;
    if (secrets_.set(kVaultSecretName, toHex(*fresh))) return fresh;
  }
  // No usable secret store: the secret goes into a private file beside the vault.
  if (auto secret = readKeyFile(keyFile)) return *secret;
  auto fresh = randomBytes(kSecretSize);
  if (!fresh) return fresh;
  // The secret must be on disk before it is returned, since a vault sealed under an unsaved secret
  // could not be opened again.
  if (auto w = writeSmallFile(keyFile, toHex(*fresh) + "\n"); !w) return std::unexpected(w.error());
  return fresh;
}

VoidResult checkVaultCredentialsFit(const VaultCredentials& c) {
  if (vaultFileSize(c) <= kVaultFileLimit) return {};
  // Measures again with an empty password to decide whom to blame: if the e-mail alone exceeds the
  // limit it is named, otherwise the password is. The limit of 1048576 characters leaves room for
  // 786432 sealed bytes, so at most 786404 bytes of JSON.
  if (vaultFileSize({c.Email, {}}) > kVaultFileLimit) return fail("e-mail too long for the vault");
  return fail("password too long for the vault");
}

VoidResult Vault::SaveVault(const fs::path& pathArg, const VaultCredentials& credentials) {
  const fs::path path = pathArg.empty() ? defaultPath_ : pathArg;
  // Checked first, so refused credentials create no folder and no secret.
  if (auto fits = checkVaultCredentialsFit(credentials); !fits) return fits;
  if (auto made = makeDirs(path.parent_path()); !made) return wrapError("create vault dir", made.error());

  JsonWriter w;
  writeVaultCredentialsJson(w, {trimSpace(credentials.Email), credentials.Password});
  const std::string plain = std::move(w).str();

  // Held until the return, so no other save can replace the secret between its choice and the
  // vault write.
  std::lock_guard<RankedMutex> lock(mu_);
  auto secret = secretForSaveLocked(keyFileBeside(path));
  if (!secret) return std::unexpected(secret.error());
  const VaultKey key = deriveLocalVaultKey(path.string(), *secret, hostName_);
  // Every save needs a new nonce: the key stays the same for a folder, and GCM loses its
  // protection when a nonce repeats under one key.
  auto nonce = randomBytes(kNonceSize);
  if (!nonce) return std::unexpected(nonce.error());
  auto sealed = seal(key, *nonce, plain);
  if (!sealed) return std::unexpected(sealed.error());
  return writeSmallFile(path, base64Encode(*nonce + *sealed));
}

Result<VaultCredentials> Vault::LoadVault(const fs::path& pathArg) {
  const fs::path path = pathArg.empty() ? defaultPath_ : pathArg;
  auto data = readSmallFile(path);
  if (!data) return std::unexpected(data.error());
  if (!*data) return VaultCredentials{};
  auto payload = base64Decode(trimSpace(**data));
  if (!payload) return fail("corrupted local vault encoding");
  // An empty file decodes to zero bytes and ends here. A payload with a nonce but too few bytes
  // for a tag passes and is turned away by openSealed.
  if (payload->size() < kNonceSize) return fail("corrupted local vault payload");
  // Both views point into payload, which has to stay alive and unchanged until the loop below is
  // done.
  const std::string_view nonce = std::string_view(*payload).substr(0, kNonceSize);
  const std::string_view sealed = std::string_view(*payload).substr(kNonceSize);

  // The secret may sit in the store or, if the store was unreachable when the vault was written,
  // in the key file: try both.
  std::vector<std::string> candidates;
  {
    std::lock_guard<RankedMutex> lock(mu_);
    // The first test asks whether the store answered, the second whether it has an entry. Either
    // failing just leaves this candidate out.
    if (auto stored = secrets_.get(kVaultSecretName); stored && *stored)
      if (auto secret = secretFromHex(**stored)) candidates.push_back(std::move(*secret));
  }
  if (auto secret = readKeyFile(keyFileBeside(path))) candidates.push_back(std::move(*secret));

  for (const auto& secret : candidates) {
    const auto plain = openSealed(deriveLocalVaultKey(path.string(), secret, hostName_), nonce, sealed);
    // A wrong secret shows up as a failed tag check, so the next one is tried. Once a candidate
    // opens the vault, a JSON error is final.
    if (!plain) continue;
    auto parsed = json::parseDocument(*plain);
    if (!parsed) return std::unexpected(parsed.error());
    return readVaultCredentials(*parsed);
  }
  // Also reached when neither place yielded a secret.
  return fail("unable to decrypt local vault");
}

void writeVaultCredentialsJson(JsonWriter& w, const VaultCredentials& c) {
  w.beginObject();
  w.field("email", c.Email).field("password", c.Password);
  w.endObject();
}

Result<VaultCredentials> readVaultCredentials(const json::Json& obj) {
  if (!obj.is_object()) return fail(std::string("json: cannot unmarshal ") + obj.type_name() + " into VaultCredentials");
  VaultCredentials c;
  if (auto r = json::readFields(obj, json::member("email", c.Email), json::member("password", c.Password)); !r)
    return std::unexpected(r.error());
  return c;
}

std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Each byte is made unsigned before widening, since a negative char would spread its sign bits
    // over the whole 24-bit group.
    const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left, and the missing ones count as zero. "M" becomes "TQ==" and "Ma"
    // becomes "TWE=".
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

Result<std::string> base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r') clean.push_back(c);
  // Checked after line breaks are removed, so wrapped text passes. Other white space stays in and
  // is rejected as an unknown character.
  if (clean.size() % 4 != 0) return fail("illegal base64 data");
  std::string out;
  out.reserve(clean.size() / 4 * 3);
  for (size_t i = 0; i < clean.size(); i += 4) {
    const bool last = i + 4 == clean.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = clean[i + k];
      // Padding is accepted only in the last two places of the final group; anywhere else "="
      // falls through to value and fails.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return fail("illegal base64 data");  // data after padding
      v[k] = value(c);
      if (v[k] < 0) return fail("illegal base64 data");
    }
    if (pad == 1 && clean[i + 3] != '=') return fail("illegal base64 data");
    const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    // Each "=" stands for one missing byte, so "TQ==" yields one byte and "TWE=" two.
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace vc::spotify
