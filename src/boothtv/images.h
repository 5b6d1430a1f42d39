#pragma once
// Finding the Booth TV's photos and graphics in a folder. Blocking file-system reads: never call
// with a lock held unless the caller's contract says so.
#include <string>
#include <string_view>
#include <vector>

namespace vc::boothtv {

// Any thread. Full paths of the supported images directly inside dir (folders skipped), sorted by
// byte order; an unreadable folder gives an empty list.
std::vector<std::string> ScanImagesInDir(std::string_view dir);
// Any thread. The first scanned image that is not the generated "wedding_graphic.png" (any case).
std::string FirstImageInDir(std::string_view dir);

// Any thread. The path names an existing entry that is not a folder.
bool IsExistingNonFolder(std::string_view path);
// Any thread. The path names an existing folder.
bool IsExistingFolder(std::string_view path);

}  // namespace vc::boothtv
