// File work through the shell's file operation, and shortcut resolution.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "script/script_errors.h"

namespace tamblo {

// A shell object cannot be created ("OLE error %.8x" when the system has no text).
class ShellObjectError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

enum FileOpCode : int32_t { kFileCopy = 0, kFileMove = 1, kFileDelete = 2, kFileRename = 3 };
enum FileOpKind : int32_t { kMustBeFile = 0, kMustBeDirectory = 1 };

inline constexpr size_t kFileOpBufferBytes = 1025;
inline constexpr uint16_t kFileOpFlags = 0x0351;
inline constexpr std::string_view kUnresolvedLink = "unable to resolve link";

// Copies, moves, deletes or renames through SHFileOperationA. True only when
// the final shell call returned 0. A source or destination longer than 1023
// bytes cannot be a one-name list in its buffer: it is rejected with false.
// Never raises an error.
bool DeleteFiles(const Desktop& desktop, std::string_view source, std::string_view destination, int32_t kind,
                 int32_t operation);

// The target path of a shortcut file, or "unable to resolve link". Raises
// ShellObjectError when the shell-link object cannot be created.
void ResolveShortcut(const Desktop& desktop, std::string_view linkPath, std::string& target);

// The text up to and including the last backslash or colon that is not the
// second byte of a double-byte character.
std::string_view DirectoryPart(std::string_view path);

}  // namespace tamblo
