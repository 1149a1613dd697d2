# A plain runner must end in four zero bytes so that its trailer reads as
# "no package". Appends them when the linker's output does not.
file(SIZE "${FILE}" size)
math(EXPR offset "${size} - 4")
file(READ "${FILE}" tail OFFSET ${offset} HEX)
if(NOT tail STREQUAL "00000000")
  file(APPEND "${FILE}" "")
  execute_process(COMMAND sh -c "printf '\\000\\000\\000\\000' >> '${FILE}'")
endif()
