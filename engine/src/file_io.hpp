// Whole-file reading and writing for the readers and writers of the engine.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The bytes of a regular file. Throws Error for folders, devices, pipes and
// anything the system refuses.
std::string read_file(const std::string& path);

// Writes content to a fresh temporary file beside path, then renames it over path,
// so path holds either its earlier content or the whole new one, never a part.
// On failure the temporary file is removed and Error is thrown.
void replace_file(const std::string& path, std::string_view content);

// "<what> : <system error text>" for the current errno.
[[noreturn]] void throw_system_error(const std::string& what, int error_number);

}  // namespace sorvane
