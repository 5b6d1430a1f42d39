#pragma once
// The native pickers the console's commands open on the operator's behalf, and the two
// fire-and-forget launchers. The GTK implementation lives in src/ui; tests use fakes.
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/launcher.h"

namespace vc {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Any thread; blocks until the operator closes the dialog. Cancel: an empty result, no error.
  virtual Result<std::vector<std::string>> PickAudioFiles() = 0;
  // An empty title shows the default title.
  virtual Result<std::string> PickSingleAudioFile(std::string_view title) = 0;
  virtual Result<std::string> PickProjectFile() = 0;
  virtual Result<std::string> PickImageFile() = 0;
  // Failures read as a cancel.
  virtual Result<std::string> PickFolder(std::string_view title) = 0;
};

// Any thread. Starts the desktop's file manager on the (lexically cleaned) folder; does not wait.
VoidResult OpenFolderInOS(Launcher& launcher, std::string_view path);
// Any thread. Starts the default browser on the address; does not wait.
VoidResult OpenURLInBrowser(Launcher& launcher, std::string_view url);

}  // namespace vc
