/*
 * Handles paths as text alone, without touching the file system, so symbolic links play no part.
 * cleanPath reads its input once from left to right, appending elements to out and cutting it back
 * at "..". pathDir passes its result through cleanPath, while pathBase and pathExt do not clean.
 */
#include "common/path_clean.h"

namespace vc {

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const size_t n = path.size();
  std::string out;
  out.reserve(n);
  size_t r = 0;
  // out[0, dotdot) may not be backtracked over: the root or leading ".." elements.
  size_t dotdot = 0;
  if (rooted) {
    out += '/';
    r = 1;
    dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        // Drop the last element and the slash before it.
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        // For "a/b/../c", out is "a/b" here and is cut to "a"; the next element then makes it
        // "a/c".
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        // Moving the mark past this ".." keeps a later one from removing it, so "../.." stays
        // whole.
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += '/';
      for (; r < n && path[r] != '/'; ++r) out += path[r];
    }
  }
  if (out.empty()) return ".";
  return out;
}

std::string pathBase(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

// "a.tar.gz" gives ".gz", and a name such as ".profile" is returned whole.
std::string pathExt(std::string_view path) {
  for (size_t i = path.size(); i > 0 && path[i - 1] != '/'; --i)
    if (path[i - 1] == '.') return std::string(path.substr(i - 1));
  return "";
}

std::string pathDir(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && path[i - 1] != '/') --i;
  return cleanPath(path.substr(0, i));
}

}  // namespace vc
