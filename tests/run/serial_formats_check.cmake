# Writes the serial-sentence page afresh into FRESH with TOOL and compares it with COMMITTED, so
# the page cannot fall behind the sentence builder or the menu.
execute_process(COMMAND ${TOOL} ${FRESH} ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zr50-serial-formats exited with ${status}:\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${FRESH} RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${COMMITTED} ${FRESH} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "docs/serial-formats.md differs from what the firmware gives (- committed, + fresh):\n"
    "${difference}\n"
    "Regenerate it with: cmake --build build --target serial-formats")
endif()
