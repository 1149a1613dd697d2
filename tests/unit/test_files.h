// Files written by a test and removed when it ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tamblo {

// Puts the given bytes into a new uniquely named file and removes it on destruction; copying is
// deleted so that two objects never remove the same path.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    const char* dir = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/tamblo-test-XXXXXX";
    // mkstemp overwrites the six X's in place, so path_ then holds the real name.
    int fd = mkstemp(path_.data());
    if (fd >= 0) {
      if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path_.clear();
      close(fd);
    }
  }
  ~TempFile() { remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tamblo
