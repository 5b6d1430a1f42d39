#pragma once
#include <string>
#include <string_view>

namespace vc {

// The shortest path naming the same file by its text alone: "//" collapsed, "." elements removed,
// "dir/.." removed, ".." at the start of a rooted path dropped, a trailing "/" removed; "" becomes
// ".". Track paths are compared in this form.
std::string cleanPath(std::string_view path);

// pathBase: the last element, trailing slashes ignored ("/" for slashes alone, "." for "").
// pathExt: the text from the last "." after the last "/" ("" when none).
// pathDir: everything up to the last "/", cleaned ("." when there is none).
std::string pathBase(std::string_view path);
std::string pathExt(std::string_view path);
std::string pathDir(std::string_view path);

}  // namespace vc
