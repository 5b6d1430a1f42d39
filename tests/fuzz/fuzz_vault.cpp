// The credential vault reader: the file's Base64, the sealed payload and the credentials inside,
// and the same readers fed the input directly (a vault that opens can still hold anything).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/json_read.h"
#include "common/secret_store.h"
#include "fuzz_support.h"
#include "spotify/vault.h"

namespace {

struct VaultWorld {
  std::filesystem::path file;
  vc::MemorySecretStore secrets;
  std::unique_ptr<vc::spotify::Vault> vault;
  VaultWorld() {
    std::filesystem::create_directories(vc::fuzz::vaultFolder());
    file = std::filesystem::path(vc::fuzz::vaultFolder()) / std::string(vc::spotify::kVaultFileName);
    (void)secrets.set(vc::spotify::kVaultSecretName, vc::fuzz::kVaultSecretHex);
    vault = std::make_unique<vc::spotify::Vault>(secrets, std::string(vc::fuzz::kVaultHost), file);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VaultWorld& w = *new VaultWorld;
  const std::string_view text = vc::fuzz::asText(data, size);
  {
    std::ofstream out(w.file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  (void)w.vault->LoadVault(w.file);
  if (auto decoded = vc::spotify::base64Decode(text)) {
    // Standard Base64 reads back as it was written.
    auto again = vc::spotify::base64Decode(vc::spotify::base64Encode(*decoded));
    VC_FUZZ_CHECK(again.has_value() && *again == *decoded);
  }
  if (auto doc = vc::json::parseDocument(text)) (void)vc::spotify::readVaultCredentials(*doc);
  return 0;
}
