# Renders a Markdown document as one HTML page that any browser shows as it
# stands: GitHub-flavoured Markdown by cmark-gfm (with tables), every second-
# and third-level heading given an anchor, a table of contents of them at the
# top, and the styles inline, so the page needs no other file.
#
#   cmake -DCMARK=cmark-gfm -DINPUT=doc.md -DOUTPUT=doc.html -P render_manual.cmake
#
# The page is UTF-8 and says so, so that a browser in a GBK locale does not
# guess the code page.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${CMARK} --extension table --to html ${INPUT}
  OUTPUT_VARIABLE body RESULT_VARIABLE failed ERROR_VARIABLE error)
if(failed)
  message(FATAL_ERROR "${CMARK} could not render ${INPUT}: ${error}")
endif()

# The title is the first-level heading.
string(REGEX MATCH "<h1>([^<]*)</h1>" title_tag "${body}")
set(title "${CMAKE_MATCH_1}")
if(title STREQUAL "")
  message(FATAL_ERROR "${INPUT} has no first-level heading")
endif()

# Walked with FIND and SUBSTRING, never as a CMake list: the page is full of
# semicolons (entities), which a list would split at.
set(rest "${body}")
set(page "")
set(toc "")
set(n 0)
set(in_sub FALSE)
while(TRUE)
  string(FIND "${rest}" "<h2>" at2)
  string(FIND "${rest}" "<h3>" at3)
  if(at2 EQUAL -1 AND at3 EQUAL -1)
    break()
  endif()
  if(at3 EQUAL -1 OR (at2 GREATER -1 AND at2 LESS at3))
    set(at ${at2})
    set(level 2)
  else()
    set(at ${at3})
    set(level 3)
  endif()
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(APPEND page "${before}")
  math(EXPR inner_at "${at} + 4")
  string(SUBSTRING "${rest}" ${inner_at} -1 rest)
  string(FIND "${rest}" "</h${level}>" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "an unclosed <h${level}> in the rendering of ${INPUT}")
  endif()
  string(SUBSTRING "${rest}" 0 ${close} inner)
  math(EXPR after_close "${close} + 5")
  string(SUBSTRING "${rest}" ${after_close} -1 rest)
  math(EXPR n "${n} + 1")
  string(APPEND page "<h${level} id=\"s${n}\">${inner}</h${level}>")
  if(level EQUAL 2)
    if(in_sub)
      string(APPEND toc "</ul>")
      set(in_sub FALSE)
    endif()
    if(n GREATER 1)
      string(APPEND toc "</li>\n")
    endif()
    string(APPEND toc "<li><a href=\"#s${n}\">${inner}</a>")
  else()
    if(NOT in_sub)
      string(APPEND toc "<ul>")
      set(in_sub TRUE)
    endif()
    # One to a line: a browser breaks the inline entries only at white space.
    string(APPEND toc "<li><a href=\"#s${n}\">${inner}</a></li>\n")
  endif()
endwhile()
string(APPEND page "${rest}")
if(in_sub)
  string(APPEND toc "</ul>")
endif()
if(n GREATER 0)
  string(APPEND toc "</li>\n")
endif()
# The contents go right after the first-level heading and its opening text.
string(FIND "${page}" "<h2 " first_section)
if(first_section EQUAL -1)
  set(first_section 0)
endif()
string(SUBSTRING "${page}" 0 ${first_section} opening)
string(SUBSTRING "${page}" ${first_section} -1 sections)

file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"zh-CN\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.6;
       font-family: \"Microsoft YaHei\", \"PingFang SC\", \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", sans-serif; }
code, pre { font-family: Consolas, \"Courier New\", monospace; background: #f4f4f4; }
pre { padding: 0.6em 0.8em; overflow-x: auto; border-left: 3px solid #2b6cd9; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.6em; vertical-align: top; }
th { background: #eef2fa; }
nav ul { padding-left: 1.4em; }
nav > ul > li { margin-top: 0.3em; }
nav ul ul li { display: inline; margin-right: 0.8em; }
h2 { border-bottom: 1px solid #ccc; margin-top: 2em; }
</style>
</head>
<body>
${opening}<nav>
<h2>目录</h2>
<ul>
${toc}</ul>
</nav>
${sections}</body>
</html>
")
