# The 8 x 8 font: the IBM PC glyphs of the console font, turned into a glyph
# table in the build tree. Run as a script (-P) this file is the generator.

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DFONT_FILE=<psf.gz> -DOUTPUT=<header> -DGZIP=<gzip> -P font.cmake
  set(psf "${OUTPUT}.psf")
  execute_process(COMMAND "${GZIP}" -dc "${FONT_FILE}" OUTPUT_FILE "${psf}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Cannot unpack ${FONT_FILE}")
  endif()
  file(READ "${psf}" hex HEX)
  file(REMOVE "${psf}")
  string(LENGTH "${hex}" hex_length)
  string(SUBSTRING "${hex}" 0 4 magic)
  if(hex_length LESS 4104 OR NOT magic STREQUAL "3604")
    message(FATAL_ERROR "${FONT_FILE} is no PSF1 font")
  endif()
  string(SUBSTRING "${hex}" 6 2 height)
  if(NOT height STREQUAL "08")
    message(FATAL_ERROR "${FONT_FILE} is not 8 pixels high")
  endif()
  set(rows "")
  foreach(glyph RANGE 255)
    set(row "    {")
    foreach(line RANGE 7)
      math(EXPR at "8 + (${glyph} * 8 + ${line}) * 2")
      string(SUBSTRING "${hex}" ${at} 2 byte)
      string(APPEND row " 0x${byte},")
    endforeach()
    string(APPEND row "}")
    string(REPLACE ",}" "}," row "${row}")
    string(APPEND rows "${row}  // ${glyph}\n")
  endforeach()
  file(WRITE "${OUTPUT}.tmp"
"// Made at build time from ${FONT_FILE}. Do not edit.\n"
"#pragma once\n\n#include <cstdint>\n\n"
"namespace platform::font {\n\n"
"// One byte per pixel row, top row first, leftmost pixel in the high bit.\n"
"inline constexpr std::uint8_t glyphs[256][8] = {\n${rows}};\n\n"
"}  // namespace platform::font\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(MOORKEEP_FONT_FILE /usr/share/consolefonts/lat1-08.psf.gz CACHE FILEPATH
    "The 8 x 8 PSF1 console font (Debian package console-data)")
if(NOT EXISTS "${MOORKEEP_FONT_FILE}")
  message(FATAL_ERROR "${MOORKEEP_FONT_FILE} is missing: install the Debian package console-data")
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)

set(FONT_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
set(FONT_HEADER ${FONT_HEADER_DIR}/font_8x8.h)
add_custom_command(
  OUTPUT ${FONT_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_HEADER_DIR}
  COMMAND ${CMAKE_COMMAND} -DFONT_FILE=${MOORKEEP_FONT_FILE} -DOUTPUT=${FONT_HEADER}
          -DGZIP=${GZIP_PROGRAM} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${MOORKEEP_FONT_FILE} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Making the 8 x 8 glyph table"
  VERBATIM)
add_custom_target(font_table DEPENDS ${FONT_HEADER})
add_dependencies(platform_core font_table)
target_sources(platform_core PRIVATE ${FONT_HEADER})
target_include_directories(platform_core PRIVATE ${FONT_HEADER_DIR})
