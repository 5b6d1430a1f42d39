/*
 * Both launchers run xdg-open with one argument and return what start reports, not whether
 * anything opened.
 */
#include "common/dialogs.h"
#include "common/path_clean.h"

namespace vc {

VoidResult OpenFolderInOS(Launcher& launcher, std::string_view path) {
  return launcher.start({"xdg-open", cleanPath(path)});
}

VoidResult OpenURLInBrowser(Launcher& launcher, std::string_view url) {
  return launcher.start({"xdg-open", std::string(url)});
}

}  // namespace vc
