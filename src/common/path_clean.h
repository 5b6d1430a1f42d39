#pragma once
#include <string>
#include <string_view>

namespace vc {

// Lexical cleaning identical to Go's filepath.Clean on Unix: collapses "//", removes "." and
// resolves ".." lexically; "" becomes ".". Track paths are compared in this form.
std::string cleanPath(std::string_view path);

// filepath.Base / Ext / Dir on Unix.
std::string pathBase(std::string_view path);
std::string pathExt(std::string_view path);
std::string pathDir(std::string_view path);

}  // namespace vc
