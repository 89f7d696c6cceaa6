# Records the window guide's animation into WORKDIR and compares it with the committed one in RECORDING,
# byte for byte (the file holds no wall clock), so it cannot fall behind the screens
# (bash scripts/gallery.sh records it again).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/docs/recording)
execute_process(
  COMMAND ${RUNNER} ${RECORDING}/tour.zr50
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zr50-run tour.zr50 exited with ${status}:\n${errors}")
endif()
file(SHA256 ${WORKDIR}/docs/recording/tour.gif recorded_hash)
file(SHA256 ${RECORDING}/tour.gif committed_hash)
if(NOT recorded_hash STREQUAL committed_hash)
  message(FATAL_ERROR "docs/recording/tour.gif is out of date; run bash scripts/gallery.sh")
endif()
