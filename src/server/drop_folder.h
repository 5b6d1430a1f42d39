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

// A dropped file kept in a folder of the project's own, where a saved queue finds it again.
struct KeptUpload {
  std::filesystem::path path;
  bool created = false;  // false: a file of the same contents was already there and is used
};
// Request threads. Gives the finished upload `incoming` (a file inside folder) the name `name` in
// folder without replacing anything: a different file of that name keeps it and the upload takes
// "stem (2).ext", "stem (3).ext" …; when one of those names already holds the same bytes, the
// upload is deleted and that file is used. On failure incoming is deleted.
Result<KeptUpload> keepUploadInFolder(const std::filesystem::path& incoming, const std::filesystem::path& folder,
                                      const std::string& name);
// "stem (n).ext" for n ≥ 2, name itself for 1.
std::string numberedName(const std::string& name, int n);

}  // namespace vc::server
