#pragma once
// Shared by the harnesses: the input as text, a failed property that the fuzzer reports as a crash,
// and the fixed places and secrets that the seed generator uses too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <string_view>

namespace vc::fuzz {

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken promise of the code under test: printed and aborted, so libFuzzer saves the input.
#define VC_FUZZ_CHECK(cond)                                                              \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      std::fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// The vault harness and the seed generator seal and open under the same secret, host and folder.
inline constexpr std::string_view kVaultSecretHex =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
inline constexpr std::string_view kVaultHost = "fuzz-host";
// The text-to-speech key the error harness's request carried; its seeds quote it back.
inline constexpr std::string_view kTextToSpeechKey = "sk_fuzz_4711_key";
inline std::string vaultFolder() { return "/tmp/vowcaster-fuzz-vault-" + std::to_string(::getuid()); }

}  // namespace vc::fuzz
