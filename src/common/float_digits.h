#pragma once
// Shortest round-trip decimal digits of a double and its two layouts, plain and exponent form;
// shared by formatShortestFloat and the JSON writer.
#include <string>

namespace vc::detail {

// |v| (finite, non-zero) = 0.<digits> * 10^point, digits the shortest that read back as v.
void shortestDigits(double v, std::string& digits, int& point);
// The digits without an exponent: "123.45", "0.000001", "1000".
void appendFixed(std::string& out, const std::string& digits, int point);
// One digit, the rest after a point, and a signed exponent of at least two digits: "1.5e+21", "1e-07".
void appendExponent(std::string& out, const std::string& digits, int point);

}  // namespace vc::detail
