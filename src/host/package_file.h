// The package read out of the trailer of the running program's file. The
// reading goes through the desktop's file calls: the Win32 desktop reads the
// disk, the simulated desktop serves the file from its own files, so that a
// test or `tamblo sim` runs a package without writing a file anywhere. The
// splitting of the bytes into lines belongs to the script model
// (ScriptPackage), which knows nothing of the desktop.
#pragma once

#include <string>

#include "platform/platform.h"
#include "script/script_package.h"

namespace tamblo {

// Fills `package` from the file at `path`: opened for reading while other
// programs may read and write it (the running executable is open already),
// the end of the trailer found (FindPackageEnd: where a signed file's
// certificate table begins, the end of the file otherwise; it reads the
// headers only), 4 bytes read before that end as the length N, and, when
// 0 < N <= that end, the N bytes before it taken as the package text (the
// 4 length bytes included). The file is never read whole, and is closed on
// every path.
// Throws FileOpenError "Cannot open file "<full path>". <system text>" when
// the file cannot be opened. False when the length cannot be read (a file
// shorter than 4 bytes, a failed read) or the text cannot be held; the
// package is then empty. True otherwise, the package empty when N names no
// text (0, negative, or more than lies before the end).
// The program's own file is open already (it runs), and an indexer, a virus
// scan or an installer may hold it with delete access: the loader shares
// reading, writing and deleting, or those make it fail with a sharing
// violation.
inline constexpr uint32_t kPackageShareMode = win::kFileShareRead | win::kFileShareWrite | win::kFileShareDelete;

// The path in UTF-16 (the program's own, GetModuleFileNameW) is opened
// with CreateFileW; one in the code page is converted first.
bool LoadScriptPackage(const Desktop& desktop, const std::u16string& path, ScriptPackage& package);
bool LoadScriptPackage(const Desktop& desktop, const std::string& path, ScriptPackage& package);

}  // namespace tamblo
