#pragma once

// File operations on GBK-named paths, relative names resolving against the current directory.

#include <stdexcept>
#include <string>

#include "store/UserError.h"

namespace ui {

// A file that could not be created or written.
class EFCreateError : public EUserError {
 public:
  // message: GBK, as the file's name is.
  explicit EFCreateError(const std::string& message);
};

bool FileExists(const std::string& path);  // a regular file; a directory does not count
bool DirectoryExists(const std::string& path);
// A folder this process may create files in (as the kernel judges it, so root may write
// almost anywhere).
bool FolderWritable(const std::string& path);
// The path made absolute against the current directory (GBK bytes).
std::string ExpandFileName(const std::string& path);
// Creates or overwrites path with bytes, nothing else left in it. Raises EFCreateError with
// "Cannot create file \"<full path>\". <reason>".
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace ui
