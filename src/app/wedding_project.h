#pragma once
// The open wedding project: the record and its file live in project_file.h.
#include "app/project_file.h"
