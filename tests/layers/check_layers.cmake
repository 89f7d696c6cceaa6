# Checks the include direction of the layers: firmware includes only firmware; simulator/core
# includes firmware and core, and no Qt; each front end (run, qt, web) includes firmware, core and
# itself, never another front end. Inside firmware and inside core, each folder includes itself
# and the folders below it in FIRMWARE_ORDER or CORE_ORDER, never one above.
#   cmake -DROOT=<source tree> -P check_layers.cmake
# Every quoted include is resolved the way the compiler would (beside the file, then the include
# roots), so a header reached through a short path is still placed in its layer.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers: ROOT not set")
endif()

# firmware's folders from the bottom up: glyphs, icons and the VSI tables; the settings record and
# the hardware hooks that keep and apply it; the frame, its primitives, fonts and text layer; the
# converters and what is measured from them; the sentences; keys, screens and menus.
set(FIRMWARE_ORDER tables device display measure serial ui)

# core's folders from the bottom up: text readers and writers; the sensors and their units; the
# instrument run on the PC; pictures of the LCD; the network; file formats; the input sources that
# drive the instrument; scripts and their checks; the run report and the receiver's decoder; the
# session that runs one instrument for a front end.
set(CORE_ORDER text sensors instrument pictures net formats inputs script report session)

set(layers firmware core)
set(dir_firmware firmware)
set(dir_core simulator/core)
set(dir_run simulator/run)
set(dir_qt simulator/qt)
set(dir_web simulator/web)
set(allowed_firmware firmware)
set(below "")
foreach(folder ${FIRMWARE_ORDER})
  list(APPEND below firmware/${folder})
  list(APPEND layers firmware/${folder})
  set(dir_firmware/${folder} firmware/${folder})
  set(allowed_firmware/${folder} ${below})
endforeach()
set(all_firmware firmware ${below})
set(allowed_core ${all_firmware})
set(below "")
foreach(folder ${CORE_ORDER})
  list(APPEND below core/${folder})
  list(APPEND layers core/${folder})
  set(dir_core/${folder} simulator/core/${folder})
  set(allowed_core/${folder} ${all_firmware} ${below})
endforeach()
set(all_core core ${below})
list(APPEND layers run qt web)
set(allowed_run ${all_firmware} ${all_core} run)
set(allowed_qt ${all_firmware} ${all_core} qt)
set(allowed_web ${all_firmware} ${all_core} web)
# Qt may be used by the window alone.
set(qt_allowed_qt TRUE)

set(include_roots ${ROOT}/firmware ${ROOT}/simulator)

function(layer_of path out)
  set(found "")
  set(found_length 0)
  foreach(layer ${layers})
    set(dir "${ROOT}/${dir_${layer}}/")
    string(FIND "${path}" "${dir}" at)
    string(LENGTH "${dir}" length)
    if(at EQUAL 0 AND length GREATER found_length)
      set(found ${layer})
      set(found_length ${length})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
foreach(layer ${layers})
  file(GLOB_RECURSE sources ${ROOT}/${dir_${layer}}/*.h ${ROOT}/${dir_${layer}}/*.cpp)
  foreach(source ${sources})
    layer_of(${source} own_layer)
    if(NOT own_layer STREQUAL layer)
      continue()  # checked with the deeper folder it lies in
    endif()
    math(EXPR checked "${checked} + 1")
    get_filename_component(source_dir ${source} DIRECTORY)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      file(RELATIVE_PATH shown ${ROOT} ${source})
      if(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*|qt[^>]*)>")
        if(NOT qt_allowed_${layer})
          list(APPEND faults "${shown}: <${CMAKE_MATCH_1}> (Qt belongs to the window)")
        endif()
        continue()
      endif()
      if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(name ${CMAKE_MATCH_1})
      set(target "")
      foreach(base ${source_dir} ${include_roots})
        if(target STREQUAL "" AND EXISTS ${base}/${name})
          get_filename_component(target ${base}/${name} REALPATH)
        endif()
      endforeach()
      if(target STREQUAL "")
        continue()  # generated or system header
      endif()
      layer_of(${target} target_layer)
      if(target_layer STREQUAL "")
        continue()
      endif()
      if(NOT target_layer IN_LIST allowed_${layer})
        list(APPEND faults "${shown}: \"${name}\" (${layer} may not include ${target_layer})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no sources under ${ROOT}")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "check_layers: ${checked} files, every include points down")
