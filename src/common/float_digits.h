#pragma once
// Shortest round-trip decimal digits of a double and the two layouts Go's strconv builds from them;
// shared by formatShortestFloat and the JSON writer.
#include <string>

namespace vc::detail {

// |v| (finite, non-zero) = 0.<digits> * 10^point, digits the shortest that read back as v.
void shortestDigits(double v, std::string& digits, int& point);
// strconv 'f' with precision -1: "123.45", "0.000001".
void appendFixed(std::string& out, const std::string& digits, int point);
// strconv 'e' with precision -1: "1.5e+21", "1e-07" (exponent of at least two digits).
void appendExponent(std::string& out, const std::string& digits, int point);

}  // namespace vc::detail
