#pragma once
// The colour-guide page for the couple: one self-contained document with the 200 catalogue
// colours, a compare bar, search, copy and print. The core puts it into Actions::ColorChartHTML.
#include <string_view>

namespace vc::server {

// Any thread.
std::string_view colorGuidePage();

}  // namespace vc::server
