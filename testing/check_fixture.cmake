# Runs the layer check on the fixture and passes only when it fails with exactly the
# violations listed in the fixture's violations.txt: each rule is shown to catch its case,
# and the allowed includes of the fixture are shown to pass.
# -DFIXTURE_DIR=<fixture> -DCHECK_SCRIPT=<check_layers.cmake> -DQT_WIDGETS_DIR=<folder>
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE_DIR} -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR} -P ${CHECK_SCRIPT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed a fixture that breaks every rule:\n${output}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(found "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES " includes | belongs to no topic$|^layer graph: ")
    list(APPEND found "${line}")
  endif()
endforeach()
file(STRINGS ${FIXTURE_DIR}/violations.txt expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  list(JOIN missing "\n  " missing_text)
  list(JOIN extra "\n  " extra_text)
  message(FATAL_ERROR "Not caught:\n  ${missing_text}\nReported but allowed:\n  ${extra_text}\nOutput:\n${output}")
endif()
message(STATUS "Every rule caught its case in the fixture")
