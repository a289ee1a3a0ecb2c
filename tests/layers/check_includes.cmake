# Fails when an include in the module's sources (SOURCE_DIR, the src/ folder)
# runs from a folder to one of its own layer or a higher one; the layers are
# those of docs/architecture.md, lowest first. A folder may include itself,
# the public headers (qev/) and any folder of a lower layer, except those
# that its `shut_out_` list names: the features reach property objects only
# through the handles (handles/route.h), never the objects of pos/.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(layer_platform 0)
set(layer_runtime 1)
set(layer_text 2)
set(layer_handles 2)
set(layer_pos 3)
set(layer_streamer 4)
set(layer_validator 4)
set(layer_utils 4)
set(layer_module 5)
set(shut_out_streamer pos)
set(shut_out_validator pos)
set(shut_out_utils pos)

file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
  string(REGEX MATCH "^[^/]+" folder "${relative}")
  if(NOT DEFINED layer_${folder})
    string(APPEND faults "\n  ${relative}: folder ${folder} has no layer")
    continue()
  endif()
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1"
           included "${line}")
    if(NOT included MATCHES "/")
      continue()  # beside the including file
    endif()
    string(REGEX MATCH "^[^/]+" target "${included}")
    if(target STREQUAL "qev" OR target STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED layer_${target})
      string(APPEND faults "\n  ${relative}: ${included} is in no layer")
    elseif(NOT layer_${target} LESS layer_${folder})
      string(APPEND faults "\n  ${relative}: ${included} is not below ${folder}")
    elseif(target IN_LIST shut_out_${folder})
      string(APPEND faults
             "\n  ${relative}: ${included} is shut out of ${folder}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that do not point down:${faults}")
endif()
