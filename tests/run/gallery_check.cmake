# Redraws the screen gallery into WORKDIR and compares every image with the committed one in
# GALLERY, so the gallery cannot fall behind the screens (bash scripts/gallery.sh redraws it).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/docs/screens)
execute_process(
  COMMAND ${RUNNER} ${GALLERY}/gallery.zr50
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zr50-run gallery.zr50 exited with ${status}:\n${errors}")
endif()
file(GLOB drawn RELATIVE ${WORKDIR}/docs/screens ${WORKDIR}/docs/screens/*.png)
file(GLOB committed RELATIVE ${GALLERY} ${GALLERY}/*.png)
list(SORT drawn)
list(SORT committed)
if(NOT drawn STREQUAL committed)
  message(FATAL_ERROR "the script draws [${drawn}] but the gallery holds [${committed}]; run bash scripts/gallery.sh")
endif()
foreach(image ${drawn})
  file(SHA256 ${WORKDIR}/docs/screens/${image} drawn_hash)
  file(SHA256 ${GALLERY}/${image} committed_hash)
  if(NOT drawn_hash STREQUAL committed_hash)
    message(FATAL_ERROR "docs/screens/${image} is out of date; run bash scripts/gallery.sh")
  endif()
endforeach()
