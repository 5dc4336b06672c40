# Fails when a file of a lower layer includes a header of a layer above it:
# src/base/ may include only base/ headers, src/editor/ only those of base/,
# editor/ and the XML library (arbolex/). System and Qt headers (<...>) are
# free. Run as: cmake -DSOURCE_DIR=<the source tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(layers base editor)
set(allowed_base base)
set(allowed_editor base editor arbolex)

set(faults "")
foreach(layer ${layers})
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  if(NOT files)
    message(FATAL_ERROR "no sources in src/${layer}/")
  endif()
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]*" folder "${header}")
      if(NOT header MATCHES "/" OR NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
        list(APPEND faults "${where} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "A layer includes from above it:\n  ${text}")
endif()
message(STATUS "src/base and src/editor include nothing from above them")
