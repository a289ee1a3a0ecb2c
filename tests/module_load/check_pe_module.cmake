# Fails unless the Windows module is a 32-bit DLL that exports exactly its
# three functions, by name, at ordinals 2, 3 and 4, and imports from system
# DLLs only (the C and C++ runtimes and the thread library are linked in).
#   cmake -DMODULE=<path of qevutils.dll> -DOBJDUMP=<objdump> -P check_pe_module.cmake
execute_process(COMMAND ${OBJDUMP} -p ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${MODULE}")
endif()

if(NOT listing MATCHES "file format pei-i386")
  message(FATAL_ERROR "${MODULE} is not a PE32 image for i386")
endif()
if(NOT listing MATCHES "\n\tDLL\n")
  message(FATAL_ERROR "${MODULE} is not marked as a DLL")
endif()

# The export address table: its ordinal base and its entries.
if(NOT listing MATCHES "Export Address Table -- Ordinal Base ([0-9]+)")
  message(FATAL_ERROR "${MODULE} has no export table")
endif()
set(base ${CMAKE_MATCH_1})
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\]" slots "${listing}")
list(LENGTH slots slot_count)
if(NOT slot_count EQUAL 3)
  message(FATAL_ERROR "${MODULE} has ${slot_count} export slots, expected 3")
endif()

# The name table: each name with its index into the address table, so its
# ordinal is the base plus that index.
string(FIND "${listing}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
  message(FATAL_ERROR "${MODULE} has no export name table")
endif()
string(SUBSTRING "${listing}" ${at} -1 names_part)
string(REGEX REPLACE "\n\n.*" "" names_part "${names_part}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" rows "${names_part}")
set(exports)
foreach(row IN LISTS rows)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.*)" ignored "${row}")
  math(EXPR ordinal "${base} + ${CMAKE_MATCH_1}")
  list(APPEND exports "${CMAKE_MATCH_2}@${ordinal}")
endforeach()
list(SORT exports)
set(expected QEVUtilsGetVersion@2 QEVUtilsInitialize@3 QEVUtilsTerminate@4)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports of ${MODULE}: ${exports}; expected ${expected}")
endif()

# Imports: only DLLs that every Windows system has.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${listing}")
set(system_dlls kernel32.dll msvcrt.dll)
set(seen)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(FIND system_dlls "${dll}" known)
  if(known LESS 0)
    message(FATAL_ERROR "${MODULE} imports ${dll}, which is not a system DLL")
  endif()
  list(APPEND seen ${dll})
endforeach()
if(NOT seen)
  message(FATAL_ERROR "no import table found in ${MODULE}")
endif()
message(STATUS "${MODULE}: exports ${exports}; imports ${seen}")
