# The 8 x 8 font: the IBM PC glyphs of code page 437, put together from three
# console fonts of console-data into a glyph table in the build tree. Run as
# a script (-P) this file is the generator.

# Where each code of the table comes from, as "codes font first-code-there";
# later pieces write over earlier ones.
# - 0-127: iso01a-8x8 holds the IBM shapes in code order, the graphics of 1-31
#   and 127 included (the diagonal zero, the broken bar).
# - 128-255: cp865-8x8 is in code page 865 order, which is code page 437 but
#   for 155, 157 and 175; those are cp850-8x8's cent (189), yen (190) and
#   right guillemet (175).
set(FONT_PIECES
  "0-127 iso01a-8x8 0"
  "128-255 cp865-8x8 128"
  "155 cp850-8x8 189"
  "157 cp850-8x8 190"
  "175 cp850-8x8 175")
if(NOT DEFINED FONT_DIR)
  set(FONT_DIR /usr/share/consolefonts)
endif()

# The fonts the pieces name, each once.
set(FONT_FILES "")
foreach(piece IN LISTS FONT_PIECES)
  separate_arguments(parts UNIX_COMMAND "${piece}")
  list(GET parts 1 name)
  list(APPEND FONT_FILES "${FONT_DIR}/${name}.psf.gz")
endforeach()
list(REMOVE_DUPLICATES FONT_FILES)

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DOUTPUT=<header> -DGZIP=<gzip> [-DFONT_DIR=<folder>] -P font.cmake
  # The 256 glyphs of one PSF1 font of 8 x 8 as hex text, 16 digits a glyph.
  function(read_font name out)
    set(psf "${OUTPUT}.${name}.psf")
    execute_process(COMMAND "${GZIP}" -dc "${FONT_DIR}/${name}.psf.gz" OUTPUT_FILE "${psf}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Cannot unpack ${FONT_DIR}/${name}.psf.gz")
    endif()
    file(READ "${psf}" hex HEX)
    file(REMOVE "${psf}")
    string(LENGTH "${hex}" hex_length)
    string(SUBSTRING "${hex}" 0 4 magic)
    if(hex_length LESS 4104 OR NOT magic STREQUAL "3604")
      message(FATAL_ERROR "${name} is no PSF1 font")
    endif()
    string(SUBSTRING "${hex}" 6 2 height)
    if(NOT height STREQUAL "08")
      message(FATAL_ERROR "${name} is not 8 pixels high")
    endif()
    string(SUBSTRING "${hex}" 8 4096 glyphs)
    set(${out} "${glyphs}" PARENT_SCOPE)
  endfunction()

  foreach(piece IN LISTS FONT_PIECES)
    separate_arguments(parts UNIX_COMMAND "${piece}")
    list(GET parts 0 codes)
    list(GET parts 1 name)
    list(GET parts 2 there)
    if(NOT DEFINED font_${name})
      read_font(${name} font_${name})
    endif()
    string(REPLACE "-" ";" codes "${codes}")
    list(GET codes 0 first)
    list(GET codes -1 last)
    foreach(code RANGE ${first} ${last})
      math(EXPR at "(${there} + ${code} - ${first}) * 16")
      string(SUBSTRING "${font_${name}}" ${at} 16 glyph_${code})
      math(EXPR there_now "${there} + ${code} - ${first}")
      set(from_${code} "${name} ${there_now}")
    endforeach()
  endforeach()

  set(rows "")
  foreach(code RANGE 255)
    if(NOT DEFINED glyph_${code})
      message(FATAL_ERROR "No font piece gives code ${code}")
    endif()
    set(row "    {")
    foreach(line RANGE 7)
      math(EXPR at "${line} * 2")
      string(SUBSTRING "${glyph_${code}}" ${at} 2 byte)
      string(APPEND row " 0x${byte},")
    endforeach()
    string(APPEND row "}")
    string(REPLACE ",}" "}," row "${row}")
    string(APPEND rows "${row}  // ${code}: ${from_${code}}\n")
  endforeach()
  file(WRITE "${OUTPUT}.tmp"
"// Made at build time from console-data's fonts by cmake/font.cmake. Do not edit.\n"
"#pragma once\n\n#include <cstdint>\n\n"
"namespace platform::font {\n\n"
"// The IBM PC 8 x 8 glyphs of code page 437, one byte per pixel row, top row\n"
"// first, leftmost pixel in the high bit.\n"
"inline constexpr std::uint8_t glyphs[256][8] = {\n${rows}};\n\n"
"}  // namespace platform::font\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

foreach(font IN LISTS FONT_FILES)
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "${font} is missing: install the Debian package console-data")
  endif()
endforeach()
find_program(GZIP_PROGRAM gzip REQUIRED)

# The table, for platform_core and its copies (cmake/runtime.cmake).
set(FONT_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
set(FONT_HEADER ${FONT_HEADER_DIR}/font_8x8.h)
add_custom_command(
  OUTPUT ${FONT_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_HEADER_DIR}
  COMMAND ${CMAKE_COMMAND} -DFONT_DIR=${FONT_DIR} -DOUTPUT=${FONT_HEADER}
          -DGZIP=${GZIP_PROGRAM} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${FONT_FILES} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Making the 8 x 8 glyph table"
  VERBATIM)
add_custom_target(font_table DEPENDS ${FONT_HEADER})
