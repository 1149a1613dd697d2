// A fuzz target's entry: AFL++ runs it on a file (@@) or standard input, and
// the regression tests run it on the corpus files. FuzzOne must return
// normally for every input; a crash or an abort is a finding.
//
// A target defines FuzzOne and FuzzSetUp, and may define, before including
// this header, TAMBLO_FUZZ_INPUTS_PER_PROCESS (default 10,000).
//   FuzzSetUp   runs once per program, before any input: what every input
//               needs and none may change (a simulated desktop, say).
//   FuzzOne     one input. With more than one input per process, an input
//               must leave nothing that changes what the next one does or
//               what the next one checks; a target whose inputs leave their
//               state behind says 1.
// Built for AFL++ (TAMBLO_AFL), the fork server starts after FuzzSetUp, so
// each process AFL++ forks begins with the set-up made; it then runs up to
// TAMBLO_FUZZ_INPUTS_PER_PROCESS inputs before AFL++ forks a fresh one.
#pragma once

#include <cstdio>
#include <string>

#ifndef TAMBLO_FUZZ_INPUTS_PER_PROCESS
#define TAMBLO_FUZZ_INPUTS_PER_PROCESS 10000
#endif

void FuzzSetUp();
void FuzzOne(const std::string& bytes);

#ifndef TAMBLO_FUZZ_NO_MAIN
#ifdef TAMBLO_AFL
// AFL++'s runtime (afl-compiler-rt.o): the fork server and the persistent
// loop. afl-fuzz reads the marks in the program's file to know it may wait
// for the fork server and, with the second, hand one process many inputs.
extern "C" void __afl_manual_init();
extern "C" int __afl_persistent_loop(unsigned int inputs);
[[gnu::used]] static volatile const char* tambloDeferMark = "##SIG_AFL_DEFER_FORKSRV##";
#if TAMBLO_FUZZ_INPUTS_PER_PROCESS > 1
[[gnu::used]] static volatile const char* tambloPersistentMark = "##SIG_AFL_PERSISTENT##";
#endif
#endif

// The inputs named by the arguments, or standard input.
inline bool FuzzInputs(int argc, char** argv) {
  for (int i = 1; i < argc || i == 1; ++i) {
    FILE* f = argc > 1 ? fopen(argv[i], "rb") : stdin;
    if (!f) return false;
    // Standard input is read again for each input AFL++ hands over.
    if (f == stdin) clearerr(stdin);
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    if (f != stdin) fclose(f);
    FuzzOne(bytes);
    if (argc <= 1) break;
  }
  return true;
}

int main(int argc, char** argv) {
  FuzzSetUp();
#ifdef TAMBLO_AFL
  __afl_manual_init();
  // Outside afl-fuzz the loop runs once.
  while (__afl_persistent_loop(TAMBLO_FUZZ_INPUTS_PER_PROCESS)) {
    if (!FuzzInputs(argc, argv)) return 2;
  }
  return 0;
#else
  return FuzzInputs(argc, argv) ? 0 : 2;
#endif
}
#endif
