# Groups one example file (with the group OPTIONS given, a list) with the demo tables and compares the responses
# with the expected ones byte for byte.
execute_process(
  COMMAND ${CASEMIX} group --quiet ${OPTIONS} ${REQUESTS}
  OUTPUT_FILE ${ACTUAL}
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "casemix group ${REQUESTS} exited with ${status}: ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED} RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff ${EXPECTED} ${ACTUAL} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "responses differ from ${EXPECTED} (expected <, actual >):\n${difference}")
endif()
