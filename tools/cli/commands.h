#pragma once

namespace tamblo {

// Each takes the arguments after the subcommand's name and returns the exit
// code: 0 success, 1 the subject has errors, 2 bad usage.
int SimCommand(int argc, char** argv);
int TestCommand(int argc, char** argv);  // tools/cli/test_command.cpp
int PackCommand(int argc, char** argv);
int CheckCommand(int argc, char** argv);
int InfoCommand(int argc, char** argv);
int UnpackCommand(int argc, char** argv);
int RecordCommand(int argc, char** argv);  // tools/authoring/record_command.cpp
int LspCommand(int argc, char** argv);     // tools/lsp/lsp_command.cpp

}  // namespace tamblo
