// What a package can do outside the script's own input, line by line: the
// lines `tamblo info` lists (documents and programs opened, files deleted,
// processes ended, windows changed, shutdown and restart, input locked,
// volume changed, the clipboard replaced), found with the dispatcher's own
// keyword tests and words.
#pragma once

#include <string>
#include <vector>

#include "script/script_package.h"
#include "script/statement_forms.h"

namespace tamblo {

struct PathForms {
  bool relative = false;    // not "X:\..." nor "\\server\...": resolved against the current folder at run time
  bool wildcard = false;    // "*" or "?" after the drive: every matching file
  bool everyDrive = false;  // "?:" at the start: the same path on every drive present
};
PathForms ClassifyPath(Text path);

struct ReachLine {
  int line;  // package line number, 0-based
  FormId form;
  Reach reach;
  std::string target;  // the path, process, window title or text acted on (code page 936)
  std::string words;   // what the line does, in words (code page 936)
  PathForms path;      // for files deleted and opened
  bool firstLine;      // the section's first line: it runs only when a jump reaches it
};

// Every line of every section (its end line excepted) whose statement
// reaches outside, in package order. A line the runner would run as nothing
// (an unknown window verb or volume speed) is not listed.
std::vector<ReachLine> ListReach(const ScriptPackage& package);

// A stable English name of the kind, for --json: "deletes-files" and so on.
const char* ReachName(Reach reach);

}  // namespace tamblo
