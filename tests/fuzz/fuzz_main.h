// A fuzz target's entry: AFL++ runs it on a file (@@) or standard input, and
// the regression tests run it on the corpus files. FuzzOne must return
// normally for every input; a crash or an abort is a finding.
#pragma once

#include <cstdio>
#include <string>

void FuzzOne(const std::string& bytes);

#ifndef TAMBLO_FUZZ_NO_MAIN
int main(int argc, char** argv) {
  for (int i = 1; i < argc || i == 1; ++i) {
    FILE* f = argc > 1 ? fopen(argv[i], "rb") : stdin;
    if (!f) return 2;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    if (f != stdin) fclose(f);
    FuzzOne(bytes);
    if (argc <= 1) break;
  }
  return 0;
}
#endif
