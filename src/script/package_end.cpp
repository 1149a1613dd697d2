/*
 * Walks a program file from its DOS header through the PE headers to the security directory, and
 * decides whether the package ends at the certificate table or at the end of the file. The result
 * starts as "end of file, no table", and each check that fails returns what has been filled in so
 * far. File and memory input share this walk through FileBytes. The checksum and padding helpers
 * serve the writing of such files.
 */
#include "script/package_end.h"

#include <cstring>

namespace tamblo {

namespace {

// Bytes are joined low first, as PE files store them, whatever the alignment of p.
uint32_t U16(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

// Reads [offset, offset + length) when it lies inside the file.
bool ReadInside(const FileBytes& file, uint64_t size, uint64_t offset, unsigned char* out, uint32_t length) {
  // offset is tested first so that size - offset cannot wrap; adding offset and length instead
  // could overflow.
  if (offset > size || length > size - offset) return false;
  return file.ReadAt(offset, reinterpret_cast<char*>(out), length);
}

// Only a view: the bytes must outlive this object.
class MemoryBytes final : public FileBytes {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, char* out, uint32_t length) const override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    std::memcpy(out, bytes_.data() + offset, length);
    return true;
  }

 private:
  std::string_view bytes_;
};

constexpr uint32_t kDosHeaderBytes = 64;
constexpr uint32_t kPeHeadOffsetField = 0x3C;
constexpr uint32_t kSignatureAndFileHeader = 24;  // "PE\0\0" and the COFF file header
// The index counts from 0, so this is the fifth directory entry.
constexpr uint32_t kSecurityEntry = 4;
constexpr uint32_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;
constexpr uint32_t kWinCertificateHeader = 8;
constexpr uint32_t kChecksumField = 64;  // in the optional header, of both forms

}  // namespace

PackageEnd FindPackageEnd(const FileBytes& file) {
  PackageEnd r;
  const uint64_t size = file.Size();
  r.end = size;
  unsigned char dos[kDosHeaderBytes];
  if (!ReadInside(file, size, 0, dos, kDosHeaderBytes) || dos[0] != 'M' || dos[1] != 'Z') return r;
  const uint64_t pe = U32(dos + kPeHeadOffsetField);
  // The signature, the file header and the optional header as far as the
  // security entry of a PE32+ file, the longer of the two forms.
  unsigned char head[kSignatureAndFileHeader + 112 + 8 * (kSecurityEntry + 1)];
  uint32_t got = sizeof head;
  if (pe > size) return r;
  // Near the end of the file fewer bytes are read. At least 26 must remain, the 24 fixed ones and
  // the 2 of the magic.
  if (got > size - pe) got = static_cast<uint32_t>(size - pe);
  if (got < kSignatureAndFileHeader + 2 || !ReadInside(file, size, pe, head, got)) return r;
  if (std::memcmp(head, "PE\0\0", 4) != 0) return r;
  // SizeOfOptionalHeader lies 16 bytes into the file header, which follows the 4-byte signature.
  const uint32_t optionalSize = U16(head + 20);
  const unsigned char* optional = head + kSignatureAndFileHeader;
  const uint32_t magic = U16(optional);
  uint32_t countField = 0, directories = 0;
  if (magic == kPe32Magic) {
    // PE32+ has wider fields, which put its directory count and directories 16 bytes later than
    // here.
    countField = 92, directories = 96;
  } else if (magic == kPe32PlusMagic) {
    countField = 108, directories = 112;
  } else {
    return r;
  }
  // 96 + 32 = 128 for PE32, 112 + 32 = 144 for PE32+.
  const uint32_t entry = directories + 8 * kSecurityEntry;
  // The entry must lie inside the optional header the file declares and
  // inside what was read; the directory count must include it.
  if (optionalSize < entry + 8 || got < kSignatureAndFileHeader + entry + 8) return r;
  // The count must be at least 5 for index 4 to exist.
  if (U32(optional + countField) <= kSecurityEntry) return r;
  // Filled in before the table is judged, so a Malformed result carries them too. With pe at 128,
  // a PE32 file has its entry at 128 + 24 + 128 = 280 and its checksum at 216.
  r.directoryOffset = pe + kSignatureAndFileHeader + entry;
  r.checksumOffset = pe + kSignatureAndFileHeader + kChecksumField;
  r.tableOffset = U32(optional + entry);
  r.tableSize = U32(optional + entry + 4);
  if (r.tableOffset == 0 && r.tableSize == 0) return r;
  // Set ahead of the checks, so that each early return below reports Malformed and leaves end at
  // the file's size.
  r.table = CertificateTable::Malformed;
  const uint64_t headersEnd = pe + kSignatureAndFileHeader + optionalSize;
  // The table must fill the rest exactly: in a file of 10000 bytes, one at 9000 must be 1000 long.
  if (r.tableOffset == 0 || r.tableSize < kWinCertificateHeader || r.tableOffset < headersEnd || r.tableOffset > size ||
      r.tableSize != size - r.tableOffset)
    return r;
  unsigned char certificate[kWinCertificateHeader];
  if (!ReadInside(file, size, r.tableOffset, certificate, kWinCertificateHeader)) return r;
  const uint32_t length = U32(certificate), revision = U16(certificate + 4), type = U16(certificate + 6);
  if (length < kWinCertificateHeader || length > r.tableSize || (revision != 0x0100 && revision != 0x0200) ||
      type < 1 || type > 4)
    return r;
  // Only here does end move away from the file's size.
  r.table = CertificateTable::Sound;
  r.end = r.tableOffset;
  return r;
}

// The temporary lives until the call returns, and the result holds only numbers.
PackageEnd FindPackageEnd(std::string_view bytes) { return FindPackageEnd(MemoryBytes(bytes)); }

uint32_t PeChecksum(std::string_view bytes, uint64_t checksumOffset) {
  uint64_t sum = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // The checksum field itself counts as zeros.
  const auto at = [&](size_t k) -> uint32_t {
    // Positions past the end also read as zero, which pads an odd last byte.
    return k >= bytes.size() || (k >= checksumOffset && k - checksumOffset < 4) ? 0 : p[k];
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    sum += at(i) | at(i + 1) << 8;
    // Adds the carry back in: 0xFFFF + 2 = 0x10001 becomes 2.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + bytes.size());
}

uint32_t GapBeforePackage(uint64_t runnerSize, uint64_t packageSize) {
  // The outer remainder turns 8 into 0 for a sum already aligned. A sum of 1021 leaves 5 and needs
  // 3 bytes; 1024 needs none.
  return static_cast<uint32_t>((8 - (runnerSize + packageSize) % 8) % 8);
}

}  // namespace tamblo
