#pragma once
// Native pickers through GtkFileChooserNative (the desktop portal where there is one), shown on the
// UI thread with no owner window while the requesting thread waits.
#include "common/dialogs.h"

namespace vc::ui {

class GtkDialogs final : public Dialogs {
 public:
  Result<std::vector<std::string>> PickAudioFiles() override;
  Result<std::string> PickSingleAudioFile(std::string_view title) override;
  Result<std::string> PickProjectFile() override;
  Result<std::string> PickImageFile() override;
  Result<std::string> PickFolder(std::string_view title) override;
};

// UI thread, after its loop ended: every open dialog answers as cancelled, so no request waits
// forever on a console that has closed.
void CancelOpenDialogs();

// A GTK glob pattern that matches the Windows-style pattern regardless of letter case
// ("*.mp3" -> "*.[mM][pP]3"); "*.*" means every file.
std::string CaseInsensitivePattern(std::string_view pattern);

}  // namespace vc::ui
