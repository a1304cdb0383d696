# cmake -DSRC=<src folder> "-DREMAINING=file:count|..." -P check_screen_writes.cmake
# A screen model keeps a screen's state and asks its questions; the job that changes tables or
# files is an operation of its subsystem (ledger/, register/, sheetimport/, admin/, ...), which the
# model calls. Fails, naming file, line and call, on every table- or file-changing call in
# src/screens: a table's pending changes (set_*, append_*, delete_row, recall_row), its writes
# (save, pack, restructure, Table::create, sort_into, copy_to), the helpers that change a table
# handed to them, a durable scope or table hold of its own, and direct file writes.
# REMAINING lists the screen files whose jobs have not moved yet, each with the exact number of
# such calls it still holds: a new call fails, and so does a moved one until its file's count here
# goes down with it.
cmake_minimum_required(VERSION 3.25)
set(forbidden
    "[.>]save\\("
    "[.>]set_(text|scaled|money|date|logical)\\("
    "append_blank\\(" "append_from(_text)?\\(" "delete_row\\(" "recall_row\\("
    "[.>]pack\\(" "restructure\\(" "Table::create\\(" "sort_into\\(" "copy_to\\("
    "accounts::set_password\\(" "give_own_codes\\(" "append_new_item\\("
    "FileScope" "TableHold"
    "write_atomic" "ofstream" "(fs|filesystem)::(remove|remove_all|rename|copy|copy_file)\\(" "fs::current\\(\\)\\." "create_table\\(")
string(JOIN "|" pattern ${forbidden})
string(REPLACE "|" ";" remaining "${REMAINING}")
foreach(entry ${remaining})
  string(REGEX REPLACE ":.*" "" file "${entry}")
  string(REGEX REPLACE ".*:" "" count "${entry}")
  set(allowed_${file} ${count})
endforeach()
set(failures "")
set(report "")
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
  if(NOT DEFINED allowed_${source})
    set(allowed_${source} 0)
  endif()
  if(NOT found EQUAL allowed_${source})
    string(APPEND failures
           "src/screens/${source}: ${found} table-changing calls, tests/layers lists ${allowed_${source}}\n${where}")
  endif()
  unset(allowed_${source})
endforeach()
foreach(entry ${remaining})
  string(REGEX REPLACE ":.*" "" file "${entry}")
  if(DEFINED allowed_${file} AND NOT file IN_LIST sources)
    string(APPEND failures "tests/layers lists src/screens/${file}, which does not exist\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Table-changing calls in src/screens (move the job into its subsystem's operation):\n${failures}")
endif()
