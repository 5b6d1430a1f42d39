/*
 * Exercises saving and loading of the encrypted credentials file against real files in a scratch
 * folder and an in-memory secret store. A save obtains a secret from the store, or from a key file
 * beside the vault when the store is unavailable, and derives the key from that secret, the host
 * name and the vault's folder; a load has to arrive at the same key. The tests change one of these
 * inputs or damage the file, then compare the exact error. Further cases cover concurrent saves,
 * the size limit and FIFOs in place of files, and the key, path and Base64 helpers are checked
 * directly.
 */
#include "spotify/vault.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace vc::spotify {
namespace {

using namespace std::chrono_literals;

// Gives each test its own folder and deletes it with its contents when the fixture goes away.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "vc-vault-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX, so it needs the string's own writable
    // buffer.
    path = mkdtemp(tmpl.data());
  }
  ~ScratchDir() { fs::remove_all(path); }
  fs::path path;
};

// A file that cannot be opened reads as an empty string, not as a failure.
std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a following load.
void writeText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::trunc) << s; }

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // The mask drops the file type bits, so the result compares directly with values such as 0600.
  return st.st_mode & 0777;
}

struct VaultTest : ::testing::Test {
  ScratchDir dir;
  MemorySecretStore store;
  // The two folders below the scratch folder do not exist at first; a save has to create them.
  fs::path vaultPath() const { return dir.path / "cfg" / "Vowcaster" / "spotify_vault.dat"; }
};

TEST_F(VaultTest, MissingFileReadsAsEmpty) {
  Vault vault(store, "venue-pc", vaultPath());
  // An empty path stands for the one given to the constructor. The round-trip test saves with {}
  // and loads with the explicit path to show that both reach the same file.
  const auto got = vault.LoadVault({});
  ASSERT_TRUE(got) << got.error().message();
  // No vault yet is a normal state: success with empty credentials, not an error.
  EXPECT_EQ(*got, VaultCredentials{});
}

TEST_F(VaultTest, RoundTripTrimsTheEmailAndKeepsThePasswordExactly) {
  Vault vault(store, "venue-pc", vaultPath());
  ASSERT_TRUE(vault.SaveVault({}, {"  dj@example.com \n", "  pa\"ss <&> wörd "}));
  const auto got = vault.LoadVault(vaultPath());
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Email, "dj@example.com");
  EXPECT_EQ(got->Password, "  pa\"ss <&> wörd ");

  EXPECT_EQ(modeOf(vaultPath()), 0600u);
  EXPECT_EQ(modeOf(vaultPath().parent_path()), 0700u);
  // The secret went to the store, not to a file.
  EXPECT_FALSE(fs::exists(vaultPath().parent_path() / "spotify_vault.key"));
  ASSERT_TRUE(store.get(kVaultSecretName).value().has_value());

  // One line of Base64: 12-byte nonce, the sealed JSON and a 16-byte tag.
  const std::string text = readText(vaultPath());
  const auto payload = base64Decode(text);
  ASSERT_TRUE(payload);
  const std::string json = R"({"email":"dj@example.com","password":"  pa\"ss \u003c\u0026\u003e wörd "})";
  EXPECT_EQ(payload->size(), 12 + json.size() + 16);
  EXPECT_EQ(text.find('\n'), std::string::npos);

  // Each save takes a fresh nonce.
  ASSERT_TRUE(vault.SaveVault({}, {"dj@example.com", "  pa\"ss <&> wörd "}));
  // The same credentials under the same key still give different text. Reusing a nonce with one
  // key would break the encryption's guarantees.
  EXPECT_NE(readText(vaultPath()), text);
}

TEST_F(VaultTest, AnotherComputerCannotOpenIt) {
  Vault vault(store, "venue-pc", vaultPath());
  ASSERT_TRUE(vault.SaveVault({}, {"a@b.c", "secret"}));

  MemorySecretStore otherUser;
  Vault otherSecret(otherUser, "venue-pc", vaultPath());
  Vault otherHost(store, "home-pc", vaultPath());
  // Each of the two differs from the saving vault in one input, the secret or the host name, and
  // either one alone must stop the decryption. Both give the same message, which does not tell
  // which input was wrong.
  for (Vault* v : {&otherSecret, &otherHost}) {
    const auto got = v->LoadVault({});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "unable to decrypt local vault");
  }

  // Moved to another folder.
  const fs::path moved = dir.path / "elsewhere" / "spotify_vault.dat";
  fs::create_directories(moved.parent_path());
  // The copy has identical bytes and is opened with the same store and host, so the folder is the
  // one thing that changes the key.
  fs::copy_file(vaultPath(), moved);
  const auto got = vault.LoadVault(moved);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "unable to decrypt local vault");
}

TEST_F(VaultTest, DamagedFilesAreRefusedWithTheirOwnMessages) {
  Vault vault(store, "venue-pc", vaultPath());
  ASSERT_TRUE(vault.SaveVault({}, {"a@b.c", "secret"}));
  const std::string good = readText(vaultPath());
  auto payload = base64Decode(good).value();

  struct Case {
    std::string content;
    std::string error;
  };
  std::string flipped = payload;
  // Byte 20 lies behind the 12-byte nonce, inside the sealed JSON: for these credentials the JSON
  // is 37 bytes and fills bytes 12 to 48. The last byte, changed below, belongs to the tag.
  flipped[20] = static_cast<char>(flipped[20] ^ 0x01);
  std::string wrongTag = payload;
  wrongTag.back() = static_cast<char>(wrongTag.back() ^ 0x80);
  // The checks run in stages. Text that is not Base64 fails on encoding, and 5 bytes cannot even
  // hold a nonce and fail as payload. 22 bytes hold a nonce but less than a full tag, and are
  // reported as a decryption failure like the changed bytes.
  const std::vector<Case> cases = {
      {"not base64 at all!", "corrupted local vault encoding"},
      {base64Encode("short"), "corrupted local vault payload"},
      {base64Encode(payload.substr(0, 12 + 10)), "unable to decrypt local vault"},
      {base64Encode(flipped), "unable to decrypt local vault"},
      {base64Encode(wrongTag), "unable to decrypt local vault"},
  };
  for (const auto& c : cases) {
    writeText(vaultPath(), c.content);
    const auto got = vault.LoadVault({});
    ASSERT_FALSE(got) << c.error;
    EXPECT_EQ(got.error().message(), c.error);
  }
  // Surrounding blanks and a final newline are fine.
  writeText(vaultPath(), "  " + good + "\n");
  EXPECT_TRUE(vault.LoadVault({}));
}

TEST_F(VaultTest, WithoutASecretStoreTheSecretGoesToAPrivateKeyFile) {
  store.setAvailable(false);
  Vault vault(store, "venue-pc", vaultPath());
  ASSERT_TRUE(vault.SaveVault({}, {"a@b.c", "pw"}));
  const fs::path keyFile = vaultPath().parent_path() / "spotify_vault.key";
  ASSERT_TRUE(fs::exists(keyFile));
  EXPECT_EQ(modeOf(keyFile), 0600u);
  EXPECT_EQ(vault.LoadVault({}).value().Password, "pw");

  // The store coming back later does not strand the vault written meanwhile.
  store.setAvailable(true);
  // The store is available again but holds no secret for this vault, so the load still has to use
  // the key file.
  EXPECT_EQ(vault.LoadVault({}).value().Email, "a@b.c");

  // A copy of vault and key file on another computer still fails on the host name.
  Vault elsewhere(store, "home-pc", vaultPath());
  EXPECT_EQ(elsewhere.LoadVault({}).error().message(), "unable to decrypt local vault");
}

// If two first saves each made a secret of their own, the vault could end up sealed with one that
// was not kept, and the load at the end would fail.
TEST_F(VaultTest, RacingFirstSavesAgreeOnOneSecret) {
  Vault vault(store, "venue-pc", vaultPath());
  std::vector<std::thread> savers;
  for (int i = 0; i < 8; ++i)
    savers.emplace_back([&vault, i] { EXPECT_TRUE(vault.SaveVault({}, {"dj" + std::to_string(i) + "@x.y", "pw"})); });
  for (auto& t : savers) t.join();
  const auto got = vault.LoadVault({});
  ASSERT_TRUE(got) << got.error().message();
  // Any of the eight saves may finish last, so the e-mail is left unchecked and the shared
  // password is compared.
  EXPECT_EQ(got->Password, "pw");
}

TEST_F(VaultTest, UnreadableVaultPathReportsTheReadError) {
  // The vault path itself becomes a folder, which must count as a read error and not as a missing
  // vault.
  fs::create_directories(vaultPath());  // a folder where the file should be
  Vault vault(store, "venue-pc", vaultPath());
  const auto got = vault.LoadVault({});
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().message().find(vaultPath().string()), std::string::npos) << got.error().message();
}

// Writer and reader agree on the vault's size: what is saved can be read back, and a save the
// reader could not take is refused with the earlier vault left as it was.
TEST_F(VaultTest, ASaveTooLargeToReadBackIsRefusedAndTheEarlierVaultStays) {
  Vault vault(store, "venue-pc", vaultPath());
  // {"email":"","password":"…"} is 26 bytes and the password; nonce and tag add 28; Base64 makes
  // 786432 bytes exactly 1 MiB.
  constexpr size_t kLargestPassword = 786432 - 28 - 26;
  // The refusal names what the operator typed that is too long.
  struct Case {
    size_t email, password;
    std::string refusal;  // empty: saved
  };
  // The first row fills the limit: 786432 bytes encode to 1048576 characters. One more byte starts
  // a new group of four and gives 1048580, which is refused. When both fields are too long, the
  // e-mail is the one named.
  const std::vector<Case> cases = {{0, kLargestPassword, ""},
                                   {0, kLargestPassword + 1, "password too long for the vault"},
                                   {0, 800'000, "password too long for the vault"},
                                   {800'000, 0, "e-mail too long for the vault"},
                                   {800'000, 800'000, "e-mail too long for the vault"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.email) + " " + std::to_string(c.password));
    // Saving again for each row keeps the large password of the first row from counting as the
    // earlier vault.
    ASSERT_TRUE(vault.SaveVault({}, {"dj@example.com", "earlier"}));
    const std::string before = readText(vaultPath());
    const std::string email(c.email, 'e'), password(c.password, 'p');
    const auto r = vault.SaveVault({}, {email, password});
    const auto got = vault.LoadVault({});
    ASSERT_TRUE(got) << got.error().message();
    if (c.refusal.empty()) {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(got->Password, password);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), c.refusal);
      // Since each save takes a fresh nonce, equal text shows that the file was not rewritten at
      // all, even with the same credentials.
      EXPECT_EQ(readText(vaultPath()), before);
      EXPECT_EQ(*got, (VaultCredentials{"dj@example.com", "earlier"}));
    }
  }
}

// A FIFO where the vault or its key file should be is refused at once instead of holding the
// request until something writes into it.
TEST_F(VaultTest, AFifoInPlaceOfTheVaultOrItsKeyFileIsAnErrorNotAHang) {
  const fs::path keyFile = vaultPath().parent_path() / "spotify_vault.key";
  struct Case {
    std::string name;
    fs::path fifo;
    bool storeAvailable;
    bool save;  // the operation: SaveVault, else LoadVault
    std::string error;  // empty: succeeds
  };
  // Opening a FIFO for reading normally blocks until a writer appears. A bad vault file is named
  // in the error, a bad key file on load ends as a decryption failure, and a save gets past it and
  // leaves a vault that loads.
  const std::vector<Case> cases = {
      {"load, vault", vaultPath(), true, false, "open " + vaultPath().string() + ": not a regular file"},
      {"load, key file", keyFile, false, false, "unable to decrypt local vault"},
      {"save, key file", keyFile, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(vaultPath().parent_path());
    // Set before the first save, because it decides whether that save puts its secret in the store
    // or in the key file.
    store.setAvailable(c.storeAvailable);
    Vault vault(store, "venue-pc", vaultPath());
    // A complete vault is written first, so that the FIFO then takes the place of a file that was
    // really in use.
    ASSERT_TRUE(vault.SaveVault({}, {"a@b.c", "pw"}));
    fs::remove(c.fifo);
    ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
    // launch::async forces a separate thread. A deferred call would run inside get(), and the
    // timed wait could not catch a hang.
    auto pending = std::async(std::launch::async, [&]() -> VoidResult {
      if (c.save) return vault.SaveVault({}, {"a@b.c", "new"});
      auto got = vault.LoadVault({});
      if (!got) return std::unexpected(got.error());
      return {};
    });
    if (pending.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "waits on the FIFO";
      // Opening the other end lets the blocked open return, so the test itself can end.
      const int fd = ::open(c.fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      // A non-blocking open for writing fails when no reader has the FIFO open, so there may be no
      // descriptor to close.
      if (fd >= 0) ::close(fd);
    }
    const VoidResult r = pending.get();
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error().message();
      EXPECT_EQ(vault.LoadVault({}).value().Password, "new");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
  store.setAvailable(true);
}

TEST(VaultKey, DependsOnSecretHostAndFolder) {
  const auto k = deriveLocalVaultKey("/a/Vowcaster/spotify_vault.dat", "s", "host");
  // The folder enters the key but the file name does not, so renaming a vault within its folder
  // keeps it readable.
  EXPECT_EQ(k, deriveLocalVaultKey("/a/Vowcaster/other_name.dat", "s", "host"));
  EXPECT_NE(k, deriveLocalVaultKey("/b/Vowcaster/spotify_vault.dat", "s", "host"));
  EXPECT_NE(k, deriveLocalVaultKey("/a/Vowcaster/spotify_vault.dat", "t", "host"));
  EXPECT_NE(k, deriveLocalVaultKey("/a/Vowcaster/spotify_vault.dat", "s", "host2"));
}

TEST(VaultPaths, DefaultPathFallsBackToTheTemporaryFolder) {
  Paths p;
  p.configDir = "/home/u/.config";
  p.tempDir = "/tmp";
  EXPECT_EQ(defaultVaultPath(p), fs::path("/home/u/.config/Vowcaster/spotify_vault.dat"));
  p.configDir.clear();
  EXPECT_EQ(defaultVaultPath(p), fs::path("/tmp/Vowcaster/spotify_vault.dat"));
}

TEST(VaultBase64, MatchesTheStandardAlphabetWithPadding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& [plain, enc] : cases) {
    EXPECT_EQ(base64Encode(plain), enc);
    EXPECT_EQ(base64Decode(enc).value(), plain);
  }
  // In order: padding too short, a single character in a group, data after the padding, a
  // character of the URL-safe alphabet, and a blank inside.
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9-", "Zm 9v"}) EXPECT_FALSE(base64Decode(bad)) << bad;
  // Line breaks inside the text are skipped, unlike the blank refused above.
  EXPECT_EQ(base64Decode("Zm9v\r\nYg==").value(), "foob");
}

}  // namespace
}  // namespace vc::spotify
