#pragma once
// Whole-file reads of the files the program keeps (project, settings): opened without blocking,
// read only when regular, and refused unread above a size limit, so a FIFO, a device or a huge
// file given by name can neither hold a request forever nor exhaust memory in the parser.
#include <cstdint>
#include <string>

#include "common/error.h"

namespace vc {

// Project and settings files are a few hundred kilobytes at most; far beyond that is not ours.
inline constexpr uint64_t kKeptFileLimit = 64ull << 20;

// Any thread. The file's bytes. Errors: "open PATH: …" (cannot be opened, or not a regular
// file), "read PATH: …" (a folder, a read error, or "file too large (over N MiB)").
Result<std::string> readRegularFile(const std::string& path, uint64_t limit = kKeptFileLimit);

}  // namespace vc
