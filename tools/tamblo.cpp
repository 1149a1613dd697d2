// tamblo: the command-line companion for script authors.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "help.h"
#include "script/version.h"

namespace {

// Printed as data, through fputs or a %s argument, so a percent sign in it would need no doubling.
// The list is separate from the dispatch in main, and a new command has to be added to both.
const char kHelp[] =
    "usage: tamblo COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  check FILE                  find where the script will silently go wrong\n"
    "  sim FILE                    run the main section on a simulated desktop and\n"
    "                              print what it does\n"
    "  info FILE                   what the information dialog shows, sections, hotkeys\n"
    "  unpack FILE [-o SCRIPT]     extract the script of a packaged runner\n"
    "  pack SCRIPT -o OUT          append a script package to a copy of the runner\n"
    "  help [KEYWORD]              the statements, or one entry of the statement reference\n"
    "  record -o FILE              record mouse buttons and keys into a package (Windows)\n"
    "\n"
    "tamblo COMMAND --help shows the options of a command; tamblo --version the version.\n";

}  // namespace

int main(int argc, char** argv) {
  // Usage that was not asked for goes to stderr with status 2, while --help prints the same text
  // to stdout with status 0, so it can be piped.
  if (argc < 2) {
    fputs(kHelp, stderr);
    return 2;
  }
  const char* command = argv[1];
  if (!strcmp(command, "--help") || !strcmp(command, "-h")) {
    fputs(kHelp, stdout);
    return 0;
  }
  if (!strcmp(command, "--version") || !strcmp(command, "version")) {
    printf("tamblo %s\n", TAMBLO_VERSION);
    return 0;
  }
  // Each command receives just its own arguments: "tamblo sim a.txt" calls SimCommand with a count
  // of 1 and "a.txt" first. The check at the top guarantees that argc - 2 is not negative.
  if (!strcmp(command, "help")) return tamblo::HelpCommand(argc - 2, argv + 2);
  if (!strcmp(command, "sim")) return tamblo::SimCommand(argc - 2, argv + 2);
  if (!strcmp(command, "pack")) return tamblo::PackCommand(argc - 2, argv + 2);
  if (!strcmp(command, "check")) return tamblo::CheckCommand(argc - 2, argv + 2);
  if (!strcmp(command, "info")) return tamblo::InfoCommand(argc - 2, argv + 2);
  if (!strcmp(command, "unpack")) return tamblo::UnpackCommand(argc - 2, argv + 2);
  if (!strcmp(command, "record")) return tamblo::RecordCommand(argc - 2, argv + 2);
  fprintf(stderr, "tamblo: unknown command %s\n%s", command, kHelp);
  return 2;
}
