// Where the package of a program file ends. A signed program carries its
// certificate table (the PE security directory) after everything else, the
// package included, so its trailer ends where that table begins; an unsigned
// file's trailer ends at the end of the file. The runner (through the
// desktop's file calls) and the tools (on the bytes in memory) both ask this
// one rule, so that they never disagree about where a package lies.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamblo {

// What the security directory of a file says.
//   None: no PE headers, or headers without a security directory, or an
//     entry of zero offset and zero size: the file is not signed.
//   Sound: the entry names a certificate table that begins after the PE
//     headers, reaches exactly to the end of the file, and starts with a
//     WIN_CERTIFICATE header (length 8..table size, revision 1.0 or 2.0,
//     a known type).
//   Malformed: any other entry: one half zero, a table running past the end
//     of the file or stopping short of it (bytes appended after signing),
//     one overlapping the headers, one whose first bytes are no certificate
//     header. Such a file is read as if it had no table: the trailer at the
//     end of the file, exactly as an unsigned file is read. Nothing ever
//     reads at the offset such an entry names, besides the 8 bytes of the
//     header check, and only inside the file.
enum class CertificateTable : uint8_t { None, Sound, Malformed };

struct PackageEnd {
  // The byte after the trailer's 4 length bytes: the table's offset when it
  // is Sound, the file's size otherwise.
  uint64_t end = 0;
  CertificateTable table = CertificateTable::None;
  // As the directory entry names them (also when Malformed).
  uint64_t tableOffset = 0;
  uint64_t tableSize = 0;
  // File offsets of the security directory entry (8 bytes) and of the
  // optional header's CheckSum (4 bytes), 0 when the file has no such
  // entry: pack zeroes the first and sets the second again when it drops a
  // table, so that the runner is the one that was signed.
  uint64_t directoryOffset = 0;
  uint64_t checksumOffset = 0;
};

// The bytes of a file read at an offset. ReadAt is only asked for ranges
// inside [0, size): false when they cannot all be read.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  virtual uint64_t Size() const = 0;
  virtual bool ReadAt(uint64_t offset, char* out, uint32_t length) const = 0;
};

// Reads the DOS header (64 bytes), the PE headers up to the security entry
// (at most 176 bytes), and the certificate header (8 bytes), each range
// checked against the file's size before it is asked for. A failed read
// counts as no table.
PackageEnd FindPackageEnd(const FileBytes& file);
// The same on a file held in memory.
PackageEnd FindPackageEnd(std::string_view bytes);

// The PE checksum of `bytes`: 16-bit words (the last byte alone padded with
// zero) summed with their carries folded back, the 4 bytes at
// `checksumOffset` counted as zero, plus the file's length.
uint32_t PeChecksum(std::string_view bytes, uint64_t checksumOffset);

// The zero bytes pack puts between the runner (`runnerSize` bytes) and a
// package of `packageSize` bytes (its length bytes included) so that the
// program's size is a multiple of 8. A signing tool pads a file to 8 bytes
// before it appends the table, and padding after the trailer would move it
// away from the table's offset; padding before the package is never read.
uint32_t GapBeforePackage(uint64_t runnerSize, uint64_t packageSize);

}  // namespace tamblo
