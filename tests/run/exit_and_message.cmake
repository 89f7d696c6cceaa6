# Runs zr50-run on SCRIPT and checks its exit status is STATUS and, when MESSAGE is given, that
# standard error holds MESSAGE.
execute_process(
  COMMAND ${RUNNER} ${SCRIPT}
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "zr50-run ${SCRIPT} exited with ${status}, expected ${STATUS}:\n${errors}")
endif()
if(DEFINED MESSAGE)
  string(FIND "${errors}" "${MESSAGE}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "zr50-run ${SCRIPT}: standard error lacks '${MESSAGE}':\n${errors}")
  endif()
endif()
