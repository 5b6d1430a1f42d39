#include "server/drop_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <vector>

namespace vc::server {

namespace {

std::string errnoText(int err) {
  std::string s = std::strerror(err);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

Result<std::filesystem::path> makeDropDir(const std::filesystem::path& tempDir) {
  std::random_device rd;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    auto dir = tempDir / ("vowcaster-drop-" + std::to_string(rd()));
    if (::mkdir(dir.c_str(), 0700) == 0) return dir;
    if (errno != EEXIST) return fail("mkdir " + dir.string() + ": " + errnoText(errno));
  }
  return fail("mkdir " + tempDir.string() + ": too many attempts");
}

// Same size and the same bytes.
bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec1, ec2;
  const auto sa = std::filesystem::file_size(a, ec1), sb = std::filesystem::file_size(b, ec2);
  if (ec1 || ec2 || sa != sb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    const auto na = fa.gcount(), nb = fb.gcount();
    if (na != nb || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0) return false;
    if (na == 0) return true;
  }
}

// Renames from to to unless to exists (EEXIST then). File systems without the no-replace rename
// get a look first.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

constexpr int kMaxNumberedNames = 1000;

}  // namespace

std::string numberedName(const std::string& name, int n) {
  if (n <= 1) return name;
  const std::filesystem::path p(name);
  return p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string();
}

Result<KeptUpload> keepUploadInFolder(const std::filesystem::path& incoming, const std::filesystem::path& folder,
                                      const std::string& name) {
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::filesystem::path target = folder / numberedName(name, n);
    const int err = renameNoReplace(incoming, target);
    if (err == 0) return KeptUpload{target, true};
    if (err != EEXIST) {
      ::unlink(incoming.c_str());
      return fail("rename " + target.string() + ": " + errnoText(err));
    }
    if (sameContents(incoming, target)) {
      ::unlink(incoming.c_str());
      return KeptUpload{target, false};
    }
  }
  ::unlink(incoming.c_str());
  return fail("no free name for " + (folder / name).string());
}

std::string dropSubfolderName(int64_t seq) {
  std::string digits = std::to_string(seq);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

Result<std::filesystem::path> DropFolder::allocate(const std::string& name) {
  std::lock_guard lock(dropMu_);
  if (dropDir_.empty()) {
    auto dir = makeDropDir(tempDir_);
    if (!dir) return wrapError("create drop temp dir", dir.error());
    dropDir_ = *dir;
  }
  ++dropSeq_;
  auto sub = dropDir_ / dropSubfolderName(dropSeq_);
  std::error_code ec;
  std::filesystem::create_directories(sub, ec);
  if (ec) return fail("mkdir " + sub.string() + ": " + ec.message());
  std::filesystem::permissions(sub, std::filesystem::perms::owner_all, ec);
  return sub / name;
}

void DropFolder::removeAll() {
  std::filesystem::path dir;
  {
    std::lock_guard lock(dropMu_);
    dir = std::exchange(dropDir_, {});
  }
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::filesystem::path DropFolder::dir() const {
  std::lock_guard lock(dropMu_);
  return dropDir_;
}

}  // namespace vc::server
