#include "server/drop_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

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

}  // namespace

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
