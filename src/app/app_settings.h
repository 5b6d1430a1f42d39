#pragma once
// The live settings record: defined with its file in settings_file.h.
#include "app/settings_file.h"
