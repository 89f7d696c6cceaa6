# Draws the page's app icons into WORKDIR and compares them with the committed ones in SITE, so
# the page's icons cannot fall behind the drawing (cmake --build build --target web-icons).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
string(REPLACE " " ";" SIZES "${SIZES}")
foreach(size ${SIZES})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${GENERATOR} --icon ${size} ${WORKDIR}/icon-${size}.png
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the face generator failed on --icon ${size}:\n${errors}")
  endif()
  file(SHA256 ${WORKDIR}/icon-${size}.png drawn_hash)
  file(SHA256 ${SITE}/icon-${size}.png committed_hash)
  if(NOT drawn_hash STREQUAL committed_hash)
    message(FATAL_ERROR "simulator/web/site/icon-${size}.png is out of date; cmake --build build --target web-icons")
  endif()
endforeach()
