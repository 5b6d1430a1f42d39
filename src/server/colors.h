#pragma once
// The wedding colour catalogue: 200 colours in seven families, in their fixed order.
#include <array>
#include <string_view>

#include "server/records.h"

namespace vc::server {

// Any thread.
const std::array<WeddingColor, 200>& weddingColors();
const std::array<std::string_view, 7>& weddingColorFamilies();

}  // namespace vc::server
