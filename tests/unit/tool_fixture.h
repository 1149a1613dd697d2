// Tests of the `tamblo` command as a user runs it: each test gets a fresh
// folder, the tool runs there, and its status and output come back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tamblo {

struct ToolResult {
  int status;
  std::string out;  // stdout and stderr together
};

class ToolDirTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char path[] = "/tmp/tamblo-tool-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    dir = path;
  }
  void TearDown() override { system(("rm -rf '" + dir + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return access(Path(name).c_str(), F_OK) == 0; }
  // The tool with `args` as a shell would split them, run in the folder.
  ToolResult Tool(const std::string& args) {
    const std::string command = "cd '" + dir + "' && '" TAMBLO_TOOL_PATH "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int status = pclose(p);
    return {WEXITSTATUS(status), out};
  }
};

}  // namespace tamblo
