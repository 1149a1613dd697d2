// The shell and files: DeleteFiles as 删除文件 calls it (kind 0, delete).
#include <vector>

#include "contract.h"
#include "sysops/files.h"

namespace tamblo::contract {

namespace {

struct FileCase {
  const char* name;
  const char* made;  // made in the folder, '|' between; a trailing backslash makes a directory
  bool inFolder;     // the working directory is the folder
  // {F} the folder, {f} the folder with its ASCII letters lower-cased, {?}
  // the folder with "?" for its drive letter.
  const char* path;
  bool result;
  const char* left;      // what is left of `made`
  const char* realOnly;  // why the model does not show it, or nullptr
};

constexpr FileCase kCases[] = {
    {"a plain file", "a.txt|keep.txt", false, "{F}a.txt", true, "keep.txt", nullptr},
    {"a path in other letter case", "A.txt|keep.txt", false, "{f}a.TXT", true, "keep.txt", nullptr},
    {"a wildcard in a folder named in other case", "W\\|W\\1.txt|W\\2.txt|W\\3.log", false, "{f}w\\*.TXT", false,
     "W\\|W\\3.log", nullptr},
    {"a directory path without a wildcard", "d\\|d\\in.txt", false, "{F}d", false, "d\\|d\\in.txt", nullptr},
    {"a missing file", "keep.txt", false, "{F}none.txt", false, "keep.txt", nullptr},
    {"a wildcard takes directories with their contents", "t\\|t\\a.log|t\\sub.log\\|t\\sub.log\\x.txt|t\\keep.txt",
     false, "{F}t\\*.log", false, "t\\|t\\keep.txt", nullptr},
    {"a relative path, against the working directory", "r.txt|keep.txt", true, "r.txt", true, "keep.txt", nullptr},
    {"a relative path in other letter case", "Sub\\|Sub\\R.txt|keep.txt", true, "sub\\r.TXT", true, "Sub\\|keep.txt",
     nullptr},
    {"a bare wildcard empties the working directory", "1.txt|2.log|sub\\|sub\\x.txt", true, "*", false, "", nullptr},
    {"the empty path", "keep.txt", true, "", false, "keep.txt", nullptr},
    {"?: deletes the file on the drive that has it", "q.txt|keep.txt", false, "{?}q.txt", false, "keep.txt", nullptr},
    {"?: with a wildcard deletes nothing", "q.txt", false, "{?}*.txt", false, "q.txt", nullptr},
    {"a three-letter extension also matches longer ones through short names", "x.html|y.htm|z.txt", false, "{F}*.htm",
     false, "z.txt", "the simulated desktop keeps no short names; the lint warns for such a wildcard"},
};

std::vector<std::string> Split(const char* list) {
  std::vector<std::string> out;
  std::string item;
  for (const char* p = list; *p; ++p) {
    if (*p == '|') {
      out.push_back(item);
      item.clear();
    } else {
      item.push_back(*p);
    }
  }
  if (!item.empty()) out.push_back(item);
  return out;
}

std::string Expand(const char* pattern, const std::string& folder) {
  std::string out(pattern), lower = folder, unknownDrive = folder;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  unknownDrive[0] = '?';
  const std::pair<const char*, const std::string*> fields[] = {
      {"{F}", &folder}, {"{f}", &lower}, {"{?}", &unknownDrive}};
  for (const auto& [field, value] : fields) {
    for (size_t at = out.find(field); at != std::string::npos; at = out.find(field)) out.replace(at, 3, *value);
  }
  return out;
}

}  // namespace

void RunFilesContract(Desk& desk, Report& report) {
  for (const FileCase& c : kCases) {
    const std::string what = std::string("files: ") + c.name;
    if (c.realOnly && desk.Simulated()) {
      report.Skip(what, c.realOnly);
      continue;
    }
    const std::string folder = desk.FreshFolder();
    const std::vector<std::string> made = Split(c.made), left = Split(c.left);
    for (const std::string& item : made) {
      if (item.back() == '\\')
        desk.MakeDirectory(folder + item.substr(0, item.size() - 1));
      else
        desk.MakeFile(folder + item);
    }
    // A bare wildcard in the wrong folder would empty it: no call unless the
    // working directory is known to be the case's folder.
    if (c.inFolder && !desk.SetWorkingDirectory(folder)) {
      report.Check(false, what + ": the working directory could not be set to " + folder);
      continue;
    }
    const std::string path = Expand(c.path, folder);
    const bool result = DeleteFiles(desk.Desktop(), path, "", kMustBeFile, kFileDelete);
    report.Check(result == c.result, what + ": DeleteFiles(\"" + path + "\") returned " + (result ? "true" : "false"));
    for (const std::string& item : made) {
      bool kept = false;
      for (const std::string& l : left) kept = kept || l == item;
      const std::string full = folder + (item.back() == '\\' ? item.substr(0, item.size() - 1) : item);
      const bool exists = desk.PathExists(full);
      report.Check(exists == kept, what + ": " + item + (exists ? " is still there" : " is gone"));
    }
  }
}

}  // namespace tamblo::contract
