/*
 * Builds an index by hand from unsorted entries, then checks exact lookup by path and listing by
 * folder, both of which see folders only as path prefixes.
 */
#include "common/embedded.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

// Only a view: the characters must outlive the index, as string literals do.
std::span<const unsigned char> bytesOf(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(EmbeddedFiles, FindsAndListsByFolder) {
  const EmbeddedFiles files({
      {"console/index.html", bytesOf("<html>")},
      {"console/js/app.js", bytesOf("js")},
      {"boothtv.html", bytesOf("tv")},
      {"console/app.css", bytesOf("css")},
      {"consoles.txt", bytesOf("not in console/")},
  });
  ASSERT_NE(files.find("console/index.html"), nullptr);
  EXPECT_EQ(files.find("console/index.html")->text(), "<html>");
  EXPECT_EQ(files.find("console"), nullptr);
  EXPECT_EQ(files.find("console/"), nullptr);
  EXPECT_EQ(files.find("missing"), nullptr);

  // "consoles.txt" must not appear under "console", so the prefix has to end at a slash. A
  // trailing slash on the folder makes no difference.
  const struct {
    const char* folder;
    std::vector<std::string_view> want;
  } cases[] = {
      {"", {"boothtv.html", "consoles.txt"}},
      {"console", {"console/app.css", "console/index.html"}},
      {"console/", {"console/app.css", "console/index.html"}},
      {"console/js", {"console/js/app.js"}},
      {"nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(files.list(c.folder), c.want) << c.folder;
  ASSERT_EQ(files.all().size(), 5u);
  EXPECT_EQ(files.all().front().path, "boothtv.html");
}

}  // namespace
}  // namespace vc
