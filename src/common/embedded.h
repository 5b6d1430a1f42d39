#pragma once
// Files compiled into the program (pages, scripts, fonts, sound effects). Read-only.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

struct EmbeddedFile {
  std::string_view path;  // relative to the embedded folder, with "/" separators
  std::span<const unsigned char> data;
  std::string_view text() const { return {reinterpret_cast<const char*>(data.data()), data.size()}; }
};

class EmbeddedFiles {
 public:
  EmbeddedFiles() = default;
  explicit EmbeddedFiles(std::vector<EmbeddedFile> files);  // sorted by path on construction
  // nullptr when absent.
  const EmbeddedFile* find(std::string_view path) const;
  // Paths of the files directly inside folder ("" is the root), sorted.
  std::vector<std::string_view> list(std::string_view folder) const;
  const std::vector<EmbeddedFile>& all() const { return files_; }

 private:
  std::vector<EmbeddedFile> files_;
};

}  // namespace vc
