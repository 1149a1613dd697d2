// tamblo pack: appends a script package to a copy of the runner.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "check.h"
#include "commands.h"
#include "runner_locator.h"
#include "tool_platform.h"
#include "encoding.h"
#include "script/script_package.h"
#include "script_source.h"

namespace tamblo {

namespace {

const char kPackHelp[] =
    "usage: tamblo pack SCRIPT -o OUT [--runner RUNNER]\n"
    "       tamblo pack RUNNER SCRIPT -o OUT\n"
    "\n"
    "Writes OUT: a copy of RUNNER (the plain tamblo runner) with SCRIPT appended as\n"
    "its script package. Without RUNNER the installed runner is used: tamblo.exe\n"
    "next to this tool, then ../share/tamblo/tamblo.exe, then ../win/tamblo.exe\n"
    "(relative to the tool's folder). SCRIPT may be code page 936 or UTF-8 (with or without a\n"
    "BOM); UTF-8 is converted, and line breaks become CR LF. OUT must differ from\n"
    "RUNNER and SCRIPT; it is written to a temporary file and renamed into place.\n"
    "\n"
    "  --runner RUNNER  the plain runner to copy\n"
    "  --check   check the script first (as tamblo check) and refuse to pack it\n"
    "            when it has errors\n"
    "  --force   with --check: pack even when there are errors\n";

std::string CanonicalPath(const std::string& path) {
#ifdef _WIN32
  char buffer[1024];
  if (_fullpath(buffer, path.c_str(), sizeof buffer)) return buffer;
  return path;
#else
  // With a null buffer realpath allocates the result, so it is copied and freed here. It fails on
  // a path that does not exist, which is the usual case for an output not yet written.
  if (char* full = realpath(path.c_str(), nullptr)) {
    std::string r(full);
    free(full);
    return r;
  }
  return path;
#endif
}

}  // namespace

// Returns 0 on success or help, 2 when the command line is wrong and 1 when a ToolError stops the
// work. The loop starts at argv[0], so the caller passes only what follows the command name.
int PackCommand(int argc, char** argv) {
  std::string runner, script, out, runnerOption;
  bool check = false, force = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(kPackHelp, stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      if (i + 1 >= argc) {
        fprintf(stderr, "tamblo pack: %s needs a file name\n", a.c_str());
        return 2;
      }
      // The next argument is taken whatever it looks like, even with a leading dash, and a later
      // -o replaces an earlier one.
      out = argv[++i];
    } else if (a == "--runner") {
      if (i + 1 >= argc) {
        fprintf(stderr, "tamblo pack: %s needs a file name\n", a.c_str());
        return 2;
      }
      runnerOption = argv[++i];
    } else if (a == "--check") {
      check = true;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      fprintf(stderr, "tamblo pack: unknown option %s\n%s", a.c_str(), kPackHelp);
      return 2;
    } else if (runner.empty()) {
      runner = a;
    } else if (script.empty()) {
      script = a;
    } else {
      fprintf(stderr, "tamblo pack: too many arguments\n%s", kPackHelp);
      return 2;
    }
  }
  // One file named: it is the script, and the runner comes from --runner or
  // the installed one. Two: the runner and the script, as before.
  if (script.empty()) std::swap(runner, script);
  // After the swap, runner is set only if two names were given, so "pack a.exe s.txt --runner
  // b.exe" stops here while "pack s.txt --runner b.exe" goes on.
  if (!runner.empty() && !runnerOption.empty()) {
    fprintf(stderr, "tamblo pack: the runner is named twice (RUNNER and --runner)\n%s", kPackHelp);
    return 2;
  }
  if (script.empty() || out.empty()) {
    fprintf(stderr, "%s", kPackHelp);
    return 2;
  }
  try {
    // The installed runner is looked up only when neither form named one, so a tool without a
    // runner beside it still works with an explicit name.
    if (runner.empty()) runner = runnerOption.empty() ? FindRunner(ToolExecutablePath()) : runnerOption;
    const std::string outPath = CanonicalPath(out);
    if (outPath == CanonicalPath(runner) || outPath == CanonicalPath(script))
      throw ToolError(out + ": the output must not be the runner or the script");
    const std::string runnerBytes = ReadWholeFile(runner);
    // Tested before CarriesPackage, which also answers false for a file that is no executable and
    // so could not tell the two cases apart.
    if (!IsExecutable(runnerBytes)) throw ToolError(runner + ": not a Windows executable");
    if (CarriesPackage(runnerBytes))
      throw ToolError(runner + ": already carries a script package; use the plain runner");
    const std::string scriptBytes = ReadWholeFile(script);
    const std::string text = ScriptTextFromSource(script, scriptBytes);
    // A file of no bytes, or of a BOM alone, gives empty text. A single line break gives CR LF and
    // passes.
    if (text.empty()) throw ToolError(script + ": empty script");
    if (text.find('\0') != std::string::npos)
      throw ToolError(script + ": contains a zero byte, which would end the package there");
    if (check) {
      ScriptPackage pkg;
      // The check reads the converted text wrapped as it will be appended below, not the source
      // file.
      pkg.SetText(BuildPackageTrailer(text));
      int errors = 0;
      for (const Finding& f : CheckPackage(pkg)) {
        // Findings below Error are neither printed nor counted, so they cannot stop the packing.
        if (f.level != Level::Error) continue;
        ++errors;
        fputs(GbkToUtf8(script + ":" + std::to_string(f.line + 1) + ": " + LevelName(f.level) + " " + f.code + ": " +
                        f.message + "\n")
                  .c_str(),
              stderr);
      }
      // With --force the errors have still been printed above; only the refusal is skipped.
      // Without --check the flag has no effect.
      if (errors > 0 && !force)
        throw ToolError(script + ": " + std::to_string(errors) + " error(s); not packed (use --force to pack anyway)");
    }
    // Nothing is written before this point, so every earlier failure leaves an existing output as
    // it was. The trailer must come last, because CarriesPackage looks at the final four bytes of
    // a file.
    WriteFileAtomically(out, runnerBytes + BuildPackageTrailer(text));
#ifndef _WIN32
    // A file made by fopen has no execute permission, and the rename keeps its mode.
    chmod(out.c_str(), 0755);
#endif
    // The size is that of the converted text: a source of "ab" and a lone LF is three bytes but
    // counts as four here.
    fprintf(stderr, "tamblo pack: wrote %s (%zu bytes of script)\n", out.c_str(), text.size());
  } catch (const ToolError& e) {
    fprintf(stderr, "tamblo pack: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace tamblo
