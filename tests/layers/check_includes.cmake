# Fails when a folder of the system includes a header of a folder above it,
# or when a folder other than viewer/ and ui/ includes a toolkit header.
# Run as: cmake -DSOURCE_DIR=<checkout> -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
set(layers platform base deid fileops server viewer ui app)  # bottom to top
set(toolkit_layers viewer ui)

set(faults "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*\"([^/\"]+)/")
        list(FIND layers ${CMAKE_MATCH_1} included_rank)
        if(included_rank GREATER rank)
          list(APPEND faults "${source}: ${line} (${CMAKE_MATCH_1}/ is above ${layer}/)")
        endif()
      elseif(line MATCHES "include[ \t]*<wx/" AND NOT layer IN_LIST toolkit_layers)
        list(APPEND faults "${source}: ${line} (the toolkit is for viewer/ and ui/ only)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
