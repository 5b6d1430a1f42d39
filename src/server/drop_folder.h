#pragma once
// The folder that receives audio files dropped onto the console: "vowcaster-drop-" and a random
// number under the temporary folder, made on the first upload, with one numbered sub-folder per
// upload so two files of the same name never collide. Deleted when the server closes; while the
// run lives, a lock on a mark file inside tells a later start that the folder is still in use.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/ranked_mutex.h"

namespace vc::server {

class DropFolder {
 public:
  explicit DropFolder(std::filesystem::path tempDir) : tempDir_(std::move(tempDir)) {}
  ~DropFolder();
  DropFolder(const DropFolder&) = delete;
  DropFolder& operator=(const DropFolder&) = delete;

  // Start-up. Deletes the drop folders of runs that are no longer alive (killed before they
  // could delete their own); folders of live runs, and anything else, are left alone.
  void removeAbandoned() const;

  // Request threads. Creates the folder when needed and a fresh numbered sub-folder; returns the
  // sub-folder joined with name.
  Result<std::filesystem::path> allocate(const std::string& name);
  // Any thread. Forgets the folder and deletes it with everything in it; errors are ignored.
  void removeAll();
  // Any thread; "" until the first upload.
  std::filesystem::path dir() const;

 private:
  const std::filesystem::path tempDir_;
  mutable RankedMutex dropMu_{LockRank::Leaf, "server.drop"};
  std::filesystem::path dropDir_;
  int64_t dropSeq_ = 0;
  int liveFd_ = -1;  // the held lock of the folder's live mark
};

// "0001" … "9999", then more digits.
std::string dropSubfolderName(int64_t seq);

}  // namespace vc::server
