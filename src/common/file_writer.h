#pragma once
// Atomic, ordered file writes. Every file the program writes goes through here: the bytes go to a
// temporary file in the target's folder, are fsync'ed and renamed over the target, so a reader sees
// the old or the new file, never a mix. Each write carries a sequence number taken when its copy
// of the data was made; a write older than the newest one already done for that path is dropped,
// so racing saves can never bring back stale data.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/error.h"

namespace vc {

// Any thread. Take it where the data is copied (typically under the owner's lock).
uint64_t nextWriteSequence();

// Any thread. Writes data to path with the given permission bits. Returns success without writing
// when a newer sequence has already been written to the same path. Never follows a symbolic link
// at the temporary name.
VoidResult writeFileAtomic(const std::filesystem::path& path, std::string_view data, uint64_t sequence,
                           mode_t mode = 0644);
// Same, with a fresh sequence number.
VoidResult writeFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode = 0644);
// Same; takes a mode written as a literal (0600), which would otherwise be ambiguous between the two.
inline VoidResult writeFileAtomic(const std::filesystem::path& path, std::string_view data, int mode) {
  return writeFileAtomic(path, data, static_cast<mode_t>(mode));
}

// Any thread. Removes what killed runs left beside path: this writer's own temporary files for
// that name (".NAME.tmp-" and 16 hex digits), never one a live writer holds, nothing else. The
// first write to a path in a run does the same.
void removeStaleTempFiles(const std::filesystem::path& path);
// Any thread. The same for every file in dir: each of this writer's temporary files there
// (".NAME.tmp-" and 16 hex digits, any NAME) that no live writer holds. For start-up, over the
// folders the program writes into. A missing folder is fine.
void removeStaleTempFilesIn(const std::filesystem::path& dir);

// Bytes that arrive over time (an upload) go to a hidden partial file in the folder they are
// meant for, which is renamed once complete.
struct PartialFile {
  std::filesystem::path path;
  int fd = -1;
};
// Any thread. Creates ".vowcaster-upload-" and six letters or digits in dir (permission 0644),
// locked for as long as fd stays open so that no sweep takes it: the caller renames (or deletes)
// it before it closes fd.
Result<PartialFile> createPartialFile(const std::filesystem::path& dir);
// Any thread. Removes the partial files in dir (".vowcaster-upload-" and six letters or digits)
// that no live upload holds: the leftovers of uploads cut off by a kill. Nothing else; a missing
// folder is fine.
void removeStalePartialFilesIn(const std::filesystem::path& dir);

}  // namespace vc
