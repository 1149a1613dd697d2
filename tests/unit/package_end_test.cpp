// Where a program's package ends: before a sound certificate table, at the
// end of the file otherwise, and the same answer for the runner's reading
// (through the simulated desktop's files) and the tools' (a file on disk).
#include "script/package_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/package_file.h"
#include "pe_fixture.h"
#include "platform/sim/sim_desktop.h"
#include "tools/input/script_source.h"
#include "tools/input/subject.h"

namespace tamblo {
namespace {

using namespace pe_fixture;

struct Case {
  const char* name;
  std::string bytes;
  CertificateTable table;
  uint64_t end;     // expected; 0: the file's size
  bool hasPackage;  // the "demo" package is found
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::string unsignedFile = Unsigned();
  const uint32_t size = static_cast<uint32_t>(unsignedFile.size());
  auto entry = [&](uint32_t offset, uint32_t length) {
    std::string b = unsignedFile;
    SetSecurityEntry(b, offset, length);
    return b;
  };
  const std::string signedFile = Signed();
  const uint32_t tableAt = static_cast<uint32_t>(signedFile.size() - Table().size());
  cases.push_back({"unsigned", unsignedFile, CertificateTable::None, 0, true});
  cases.push_back({"signed", signedFile, CertificateTable::Sound, tableAt, true});
  cases.push_back({"signed, PE32+", Signed(true), CertificateTable::Sound, tableAt, true});
  // Malformed entries: read as a file without a table.
  cases.push_back({"zero size", entry(size - 8, 0), CertificateTable::Malformed, 0, true});
  cases.push_back({"zero offset", entry(0, 16), CertificateTable::Malformed, 0, true});
  cases.push_back({"pointing outside the file", entry(size + 64, 64), CertificateTable::Malformed, 0, true});
  cases.push_back(
      {"offset and size wrapping past 4 GiB", entry(0xFFFFFFF0u, 0x20), CertificateTable::Malformed, 0, true});
  cases.push_back({"running past the end", entry(size - 8, 4096), CertificateTable::Malformed, 0, true});
  cases.push_back({"overlapping the trailer", entry(size - 8, 8), CertificateTable::Malformed, 0, true});
  cases.push_back({"overlapping the headers", entry(32, size - 32), CertificateTable::Malformed, 0, true});
  {
    // Bytes appended after the table (a package packed onto a signed
    // runner by a tool that did not drop the table): read at the end.
    std::string b = signedFile + BuildPackageTrailer(kText);
    cases.push_back({"stopping short of the end", b, CertificateTable::Malformed, 0, true});
  }
  {
    std::string b = signedFile;
    b.replace(tableAt, 8, 8, 'C');
    cases.push_back({"a table that is no certificate", b, CertificateTable::Malformed, 0, false});
  }
  {
    std::string b = signedFile;
    Put32(b, tableAt, static_cast<uint32_t>(Table().size()) + 1);
    cases.push_back({"a certificate longer than the table", b, CertificateTable::Malformed, 0, false});
  }
  // No security directory at all: as unsigned, whatever the entry's bytes say.
  {
    std::string b = signedFile;
    Put32(b, kOptionalHeader + 92, 4);
    cases.push_back({"four data directories", b, CertificateTable::None, 0, false});
  }
  {
    std::string b = signedFile;
    Put16(b, kPeOffset + 20, 96 + 32);
    cases.push_back({"optional header ending before the entry", b, CertificateTable::None, 0, false});
  }
  {
    std::string b = signedFile;
    Put32(b, 0x3C, static_cast<uint32_t>(b.size()) - 20);
    cases.push_back({"PE headers cut off by the end of the file", b, CertificateTable::None, 0, false});
  }
  {
    std::string b = signedFile;
    Put32(b, 0x3C, 0xFFFFFFF0u);
    cases.push_back({"PE offset beyond the file", b, CertificateTable::None, 0, false});
  }
  {
    std::string b = signedFile;
    b[kPeOffset + 1] = 'X';
    cases.push_back({"no PE signature", b, CertificateTable::None, 0, false});
  }
  {
    std::string b = signedFile;
    Put16(b, kOptionalHeader, 0x107);
    cases.push_back({"an unknown optional header", b, CertificateTable::None, 0, false});
  }
  cases.push_back({"a stand-in runner (MZ, then no PE headers)",
                   "MZ" + std::string(600, 'M') + BuildPackageTrailer(kText), CertificateTable::None, 0, true});
  return cases;
}

// Records every range the rule asks for and refuses any outside the file.
class CheckedBytes final : public FileBytes {
 public:
  explicit CheckedBytes(const std::string& bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, char* out, uint32_t length) const override {
    ++reads;
    if (offset + length > bytes_.size()) {
      ADD_FAILURE() << "read outside the file: " << offset << "+" << length;
      return false;
    }
    bytes_.copy(out, length, offset);
    asked += length;
    return true;
  }
  mutable int reads = 0;
  mutable uint64_t asked = 0;

 private:
  const std::string& bytes_;
};

std::string TempFile(const std::string& bytes) {
  char path[] = "/tmp/tamblo-package-end-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(PackageEnd, EachLayoutIsFoundAlikeByTheRuleTheRunnerAndTheTools) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const uint64_t end = c.end ? c.end : c.bytes.size();
    // The rule, on the bytes in memory and through reads it must keep inside.
    const PackageEnd found = FindPackageEnd(c.bytes);
    EXPECT_EQ(found.table, c.table);
    EXPECT_EQ(found.end, end);
    CheckedBytes checked(c.bytes);
    const PackageEnd read = FindPackageEnd(checked);
    EXPECT_EQ(read.end, found.end);
    EXPECT_EQ(read.table, found.table);
    EXPECT_LE(checked.reads, 3);
    EXPECT_LE(checked.asked, 64u + 176u + 8u);

    // The runner, through the desktop's files: the headers and the trailer, never the whole file.
    SimDesktop desk;
    desk.AddFileWithBytes("C:\\Run\\p.exe", c.bytes);
    ScriptPackage pkg;
    EXPECT_TRUE(LoadScriptPackage(desk, "C:\\Run\\p.exe", pkg));
    EXPECT_EQ(pkg.Line(1) == "demo", c.hasPackage) << pkg.Line(1);
    EXPECT_EQ(desk.OpenFiles(), 0u);
    uint64_t bytesRead = 0;
    for (const SimCall& call : desk.Log()) {
      const std::string text = call.Text();
      if (text.rfind("ReadFile(", 0) == 0) bytesRead += std::stoull(text.substr(text.rfind("-> ") + 3));
    }
    EXPECT_LE(bytesRead, 64u + 176u + 8u + 4u + (c.hasPackage ? BuildPackageTrailer(kText).size() : 0u));

    // The tools, on the file on disk.
    const std::string path = TempFile(c.bytes);
    EXPECT_EQ(CarriesPackage(c.bytes), c.hasPackage);
    if (c.hasPackage) {
      const Subject s = LoadSubject(path, SourceEncoding::Auto, true);
      EXPECT_EQ(s.package.Line(1), "demo");
      EXPECT_EQ(s.text, kText);
      EXPECT_EQ(s.end.table, c.table);
    } else {
      EXPECT_THROW(LoadSubject(path, SourceEncoding::Auto), ToolError);
    }
    std::remove(path.c_str());
  }
}

TEST(PackageEnd, TheGapAlignsTheProgramToEightBytes) {
  for (uint64_t runner : {0u, 512u, 517u, 175104u}) {
    for (uint64_t package : {5u, 8u, 533u, 1000u}) {
      SCOPED_TRACE(std::to_string(runner) + " + " + std::to_string(package));
      const uint32_t gap = GapBeforePackage(runner, package);
      EXPECT_LT(gap, 8u);
      EXPECT_EQ((runner + gap + package) % 8, 0u);
    }
  }
}

// The PE checksum: 16-bit words with the carry folded back, the field
// itself left out, plus the length (an odd length's last byte alone).
TEST(PackageEnd, ChecksumFoldsCarriesSkipsItsFieldAndAddsTheLength) {
  EXPECT_EQ(PeChecksum(std::string("\x01\x00\x02\x00", 4), 100), 3u + 4u);
  EXPECT_EQ(PeChecksum(std::string("\xFF\xFF\x02\x00", 4), 100), 2u + 4u);  // 0xFFFF + 2 = 0x10001 -> 2
  EXPECT_EQ(PeChecksum(std::string("\x01\x00\x77\x77\x77\x77\x05", 7), 2), 6u + 7u);
}

}  // namespace
}  // namespace tamblo
