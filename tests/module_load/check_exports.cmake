# Fails unless the module file defines exactly its three exports.
#   cmake -DMODULE=<path of libqevutils.so> -P check_exports.cmake
execute_process(COMMAND nm -D --defined-only ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected QEVUtilsGetVersion QEVUtilsInitialize QEVUtilsTerminate)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exports of ${MODULE}: ${names}; expected ${expected}")
endif()
