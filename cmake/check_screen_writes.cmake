# cmake -DSRC=<src folder> -P check_screen_writes.cmake
# A screen model keeps a screen's state and asks its questions; the job that changes tables or
# files is an operation of its subsystem (ledger/, register/, sheetimport/, admin/, ...), which the
# model calls. Fails, naming file, line and call, on every table- or file-changing call in
# src/screens: a table's pending changes (set_*, append_*, delete_row, recall_row), its writes
# (save, pack, restructure, Table::create, sort_into, copy_to, create_table), a durable scope or
# table hold of its own, and direct file writes (write_atomic, streams, fs:: and fs::current()).
# A workbook's save() is a file write too: a screen hands its rows to an operation that writes
# them (reports/row_workbooks.h).
cmake_minimum_required(VERSION 3.25)
set(forbidden
    "[.>]save\\("
    "[.>]set_(text|scaled|money|date|logical)\\("
    "append_blank\\(" "append_from(_text)?\\(" "delete_row\\(" "recall_row\\("
    "[.>]pack\\(" "restructure\\(" "Table::create\\(" "sort_into\\(" "copy_to\\("
    "FileScope" "TableHold"
    "create_table\\(" "write_atomic" "ofstream" "fs::current\\(\\)\\."
    "(fs|filesystem)::(remove|remove_all|rename|copy|copy_file)\\(")
string(JOIN "|" pattern ${forbidden})
set(failures "")
file(GLOB_RECURSE sources RELATIVE ${SRC}/screens ${SRC}/screens/*.h ${SRC}/screens/*.cpp)
list(SORT sources)
foreach(source ${sources})
  # One list element per line: the source's own ; [ ] would split or join CMake list elements.
  file(READ ${SRC}/screens/${source} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(found 0)
  set(where "")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "//.*" "" code "${line}")
    string(REGEX MATCHALL "(${pattern})" calls "${code}")
    list(LENGTH calls k)
    if(k GREATER 0)
      math(EXPR found "${found} + ${k}")
      string(STRIP "${line}" shown)
      string(REPLACE "<semicolon>" ";" shown "${shown}")
      string(REPLACE "<open>" "[" shown "${shown}")
      string(REPLACE "<close>" "]" shown "${shown}")
      string(REPLACE "<backslash>" "\\" shown "${shown}")
      string(APPEND where "  src/screens/${source}:${n}: ${shown}\n")
    endif()
  endforeach()
  if(found GREATER 0)
    string(APPEND failures "${where}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Table-changing calls in src/screens (move the job into its subsystem's operation):\n${failures}")
endif()
