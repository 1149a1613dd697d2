# Copies a UTF-8 text file into the form every Windows Notepad reads as
# UTF-8: a byte-order mark first and CRLF line ends. Without the mark, the
# Notepad of older systems reads the bytes in the ANSI code page and shows
# Chinese text garbled; the script tools accept the mark and both line ends.
#
#   cmake -DINPUT=text.txt -DOUTPUT=out.txt -P windows_text.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${INPUT} text)
string(ASCII 239 187 191 bom)
# A mark or a CR already there is not doubled.
string(REGEX REPLACE "^${bom}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${bom}${text}")
