/*
 * Gives a test a folder that lasts as long as one object, and moves whole files in and out as
 * strings, byte for byte.
 */
#pragma once
// Scratch folders and whole-file reads and writes for the file-format tests.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vc::app::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's in place, so the template has to be a named,
    // writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vc-app-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

}  // namespace vc::app::testing
