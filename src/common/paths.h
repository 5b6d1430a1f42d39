#pragma once
// Where the program keeps things, resolved once from the platform's conventions (HOME, XDG_*,
// TMPDIR) and handed to whoever needs it; tests construct one pointing into a scratch folder.
#include <filesystem>
#include <string>

#include "common/error.h"

namespace vc {

struct Paths {
  std::filesystem::path home;       // $HOME, else the passwd entry
  std::filesystem::path configDir;  // $XDG_CONFIG_HOME if absolute, else home/.config
  std::filesystem::path tempDir;    // $TMPDIR if set, else /tmp
  std::filesystem::path runtimeDir; // $XDG_RUNTIME_DIR if absolute and private, else empty

  // Main thread, at start-up only.
  static Paths fromEnvironment();
  // A Paths rooted in one folder (tests): home, config, temp below it.
  static Paths under(const std::filesystem::path& root);

  // configDir / "Vowcaster"
  std::filesystem::path productConfigDir() const;
  // A folder only this user can reach, for files with fixed names: runtimeDir / "vowcaster" or a
  // 0700 folder "vowcaster-<uid>" under tempDir. Created on demand; refused when it exists but is a
  // link, is not a folder, or belongs to someone else.
  Result<std::filesystem::path> privateDir() const;
  // Where privateDir() is, nothing created or checked.
  std::filesystem::path privateDirLocation() const;
};

// The host name (gethostname), "" when unknown.
std::string hostName();

}  // namespace vc
