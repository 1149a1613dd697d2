# Writes OUTPUT, a C++ source whose tamblo::ReferenceText() returns the bytes
# of INPUT. The bytes are written as numbers, not as a string literal: the
# sources are compiled with -fexec-charset=GBK, which would re-encode the
# UTF-8 of a literal.
#   cmake -DINPUT=docs/reference.md -DOUTPUT=reference_text.cpp -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
# 32 bytes to a line, then every byte as 0xNN.
string(REGEX REPLACE "(................................................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed_text.cmake; edit that file, not this one.\n"
  "#include <string_view>\n\n"
  "#include \"tools/cli/help.h\"\n\n"
  "namespace tamblo {\n\n"
  "namespace {\n"
  "// A zero byte ends the array, so that an empty document is still an array.\n"
  "const unsigned char kBytes[] = {\n${bytes}0x00};\n"
  "}  // namespace\n\n"
  "std::string_view ReferenceText() { return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1}; }\n\n"
  "}  // namespace tamblo\n")
# Leaves the output untouched when nothing changed, so nothing recompiles.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")
