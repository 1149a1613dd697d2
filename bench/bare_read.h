// The floor the loaders are measured against: one read of the whole file
// into a buffer of its size, then one split at line breaks.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The number of line breaks of the file at `path`, or -1 when it cannot be
// opened.
inline long BareReadAndSplit(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  fseek(f, 0, SEEK_SET);
  const size_t got = fread(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  bytes.resize(got);
  std::vector<std::string_view> lines;
  lines.reserve(bytes.size() / 24 + 1);
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      lines.emplace_back(bytes.data() + start, i - start);
      start = i + 1;
    }
  }
  return static_cast<long>(lines.size());
}
