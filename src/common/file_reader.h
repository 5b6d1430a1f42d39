#pragma once
// Whole-file reads of the files the program keeps (project, settings, vault): opened without
// blocking, read only when regular, and refused unread above a size limit, so a FIFO, a device or a
// huge file given by name can neither hold a request forever nor exhaust memory in the parser.
// Writers of these files check the same limit first, so nothing is saved that could not be read
// back.
#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"

namespace vc {

// Project and settings files are a few hundred kilobytes at most; far beyond that is not ours.
inline constexpr uint64_t kKeptFileLimit = 64ull << 20;

// Any thread. The file's bytes. Errors: "open PATH: …" (cannot be opened, or not a regular
// file), "read PATH: …" (a folder, a read error, or "file too large (over N MiB)").
Result<std::string> readRegularFile(const std::string& path, uint64_t limit = kKeptFileLimit);
// Any thread. The same, but a file that does not exist gives nothing instead of an error.
Result<std::optional<std::string>> readRegularFileIfPresent(const std::string& path, uint64_t limit);

// Any thread. Call before writing size bytes to path: the refusal "write PATH: file too large
// (over N MiB)" when readRegularFile with the same limit could not read them back.
VoidResult checkReadBackSize(const std::string& path, uint64_t size, uint64_t limit = kKeptFileLimit);

}  // namespace vc
