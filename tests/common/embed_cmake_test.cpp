// The files of tests/common/fixtures/embed, linked in by vc_embed.
#include <gtest/gtest.h>

#include "embedded/common_fixtures.h"

namespace vc {
namespace {

// Reads the embedded fixture folder back through its generated index and compares paths, contents
// and folder listings, so adding, renaming or editing a fixture means changing the values expected
// here.
TEST(VcEmbed, LinksEveryFileByRelativePath) {
  const EmbeddedFiles& files = embedded::common_fixtures();
  std::vector<std::string_view> paths;
  for (const auto& f : files.all()) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string_view>{"empty.txt", "hello.txt", "sub/data.bin", "sub/deeper/x.json"}));

  const EmbeddedFile* hello = files.find("hello.txt");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->text(), "hello, embedded\n");

  const EmbeddedFile* bin = files.find("sub/data.bin");
  ASSERT_NE(bin, nullptr);
  ASSERT_EQ(bin->data.size(), 4u);
  // A zero byte first and bytes above 0x7f show that the data is neither cut at a zero nor treated
  // as text.
  EXPECT_EQ(bin->data[0], 0x00);
  EXPECT_EQ(bin->data[1], 0x01);
  EXPECT_EQ(bin->data[2], 0xff);
  EXPECT_EQ(bin->data[3], 0xfe);

  ASSERT_NE(files.find("empty.txt"), nullptr);
  // An empty file is still found; its data has length zero.
  EXPECT_TRUE(files.find("empty.txt")->data.empty());
  EXPECT_EQ(files.find("sub/deeper/x.json")->text(), "{\"a\": [1, 2]}");

  // Listings hold direct children only, so the files under sub are absent here.
  EXPECT_EQ(files.list(""), (std::vector<std::string_view>{"empty.txt", "hello.txt"}));
  EXPECT_EQ(files.list("sub"), (std::vector<std::string_view>{"sub/data.bin"}));
  EXPECT_EQ(files.list("sub/deeper"), (std::vector<std::string_view>{"sub/deeper/x.json"}));
  // The same index every call.
  EXPECT_EQ(&embedded::common_fixtures(), &files);
}

}  // namespace
}  // namespace vc
