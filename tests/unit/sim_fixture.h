// A run on the simulated desktop: a package, the host fields and an
// interpreter, with helpers to read back what happened.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interp/execute.h"
#include "platform/sim/sim_desktop.h"
#include "script/script_errors.h"
#include "script/script_package.h"

namespace tamblo {

inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines as the package text a runner holds (no trailer).
inline ScriptPackage PackageOf(const std::vector<std::string>& lines) {
  ScriptPackage p;
  p.SetText(JoinLines(lines));
  return p;
}

// The bytes of a packaged program: a stand-in for the runner's code, then
// the lines and their trailer.
inline std::string PackagedRunner(const std::vector<std::string>& lines) {
  return std::string(64, 'M') + BuildPackageTrailer(JoinLines(lines));
}

// 鼠标移至[X<n>Y0]: a line that leaves the mark n in the cursor log.
inline std::string Mark(int n) { return "鼠标移至[X" + std::to_string(n) + "Y0]"; }

class SimRunTest : public ::testing::Test {
 protected:
  SimDesktop desk;
  ScriptPackage pkg;
  HostFields fields;
  RunContext ctx{desk, pkg, fields};
  Interpreter interp{ctx};

  void SetPackage(const std::vector<std::string>& lines) { pkg.SetText(JoinLines(lines)); }

  // Runs `lines` as a section list; false when it ended through the error path.
  bool Run(const std::vector<std::string>& lines) { return RunList(ScriptSection(lines)); }
  bool RunList(const ScriptSection& list) {
    fields.Running = true;
    try {
      interp.ExecuteLines(list);
      return true;
    } catch (const SilentAbort&) {
      return false;
    }
  }

  // The x of every SetCursorPos, in order: the marks of the lines that ran.
  std::vector<int> RunMarks() const {
    std::vector<int> out;
    for (const SimCall& call : desk.Log()) {
      if (call.name == "SetCursorPos") out.push_back(atoi(call.args.c_str()));
    }
    return out;
  }

  int Count(const std::string& name) const { return static_cast<int>(desk.CallsTo(name).size()); }

  // The error path's clean-up was made, and nothing else reset the hint.
  void ExpectErrorCleanUp() {
    EXPECT_EQ(desk.TrayState().hint, "欢迎使用Zirb按键");
    EXPECT_FALSE(desk.TrayState().animate);
    EXPECT_TRUE(desk.TrayState().applicationIcon);
    EXPECT_GE(desk.TrimCount(), 1);
    EXPECT_EQ(ctx.depth, 0);
  }
};

}  // namespace tamblo
