#pragma once
// The set-up form of the console's wizard: names, date, wedding colours and graphic options.
#include <cstdint>
#include <string>

namespace vc::app {

struct WeddingSetupUpdate {
  bool createNew = false;
  std::string name;
  std::string weddingDate;
  std::string primaryColorHex;
  std::string primaryColorLabel;
  std::string secondaryColorHex;
  std::string secondaryColorLabel;
  bool syncUplightColor = false;
  bool hasFloralOptions = false;
  bool originalFlowers = false;
  bool showWeddingDate = false;
  int64_t nameSizePercent = 0;
  std::string fontStyle;
  std::string nameLayout;
  std::string connector;
  std::string graphicStyle;
  bool hasUseCustomGraphic = false;
  bool useCustomGraphic = false;
  int64_t slideSeconds = 0;
};

}  // namespace vc::app
