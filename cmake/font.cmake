# The 8 x 8 font: the IBM PC glyphs of code page 437, taken from the 8 x 8
# table of a VGA BIOS (the font a 320 x 200 graphics mode prints with) into a
# glyph table in the build tree. Run as a script (-P) this file is the
# generator.
if(NOT DEFINED VGA_BIOS)
  set(VGA_BIOS /usr/share/seabios/vgabios-stdvga.bin)
endif()

# The table's first 24 bytes: the empty glyph of 0, then the two faces of 1
# and 2.
set(FONT_START "0000000000000000" "7e81a581bd99817e" "7effdbffc3e7ff7e")
string(JOIN "" FONT_START ${FONT_START})

# The 256 glyphs of the 8 x 8 table in ${image} as hex text, 16 digits a glyph.
# The start must stand in the image exactly once, with the whole 2,048 bytes
# after it, or the image is not one we know.
function(find_font_table image out)
  if(NOT EXISTS "${image}")
    message(FATAL_ERROR "${image} is missing: install the Debian package seabios")
  endif()
  file(READ "${image}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  set(starts "")
  string(FIND "${hex}" "${FONT_START}" at)
  while(at GREATER -1)
    math(EXPR odd "${at} % 2")
    if(odd EQUAL 0)  # half a byte off is no match
      list(APPEND starts ${at})
    endif()
    math(EXPR offset "${at} + 1")
    string(SUBSTRING "${hex}" ${offset} -1 rest)
    string(FIND "${rest}" "${FONT_START}" at)
    if(at GREATER -1)
      math(EXPR at "${offset} + ${at}")
    endif()
  endwhile()
  list(LENGTH starts count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${image} holds no 8 x 8 VGA font")
  elseif(count GREATER 1)
    message(FATAL_ERROR "${image} holds the start of an 8 x 8 VGA font ${count} times")
  endif()
  math(EXPR end "${starts} + 4096")
  if(end GREATER hex_length)
    math(EXPR byte "${starts} / 2")
    message(FATAL_ERROR "${image} ends inside its 8 x 8 VGA font (at byte ${byte})")
  endif()
  string(SUBSTRING "${hex}" ${starts} 4096 glyphs)
  set(${out} "${glyphs}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DOUTPUT=<header> [-DVGA_BIOS=<image>] -P font.cmake
  find_font_table("${VGA_BIOS}" glyphs)
  set(rows "")
  foreach(code RANGE 255)
    set(row "    {")
    foreach(line RANGE 7)
      math(EXPR at "(${code} * 8 + ${line}) * 2")
      string(SUBSTRING "${glyphs}" ${at} 2 byte)
      string(APPEND row " 0x${byte},")
    endforeach()
    string(APPEND row "}")
    string(REPLACE ",}" "}," row "${row}")
    string(APPEND rows "${row}  // ${code}\n")
  endforeach()
  file(WRITE "${OUTPUT}.tmp"
"// Made at build time from ${VGA_BIOS} by cmake/font.cmake. Do not edit.\n"
"#pragma once\n\n#include <cstdint>\n\n"
"namespace platform::font {\n\n"
"// The IBM PC 8 x 8 glyphs of code page 437, one byte per pixel row, top row\n"
"// first, leftmost pixel in the high bit.\n"
"inline constexpr std::uint8_t glyphs[256][8] = {\n${rows}};\n\n"
"}  // namespace platform::font\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

# A missing or strange image stops the configure step already.
find_font_table("${VGA_BIOS}" glyphs)

# The table, for platform_core and its copies (cmake/runtime.cmake).
set(FONT_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
set(FONT_HEADER ${FONT_HEADER_DIR}/font_8x8.h)
add_custom_command(
  OUTPUT ${FONT_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_HEADER_DIR}
  COMMAND ${CMAKE_COMMAND} -DVGA_BIOS=${VGA_BIOS} -DOUTPUT=${FONT_HEADER}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${VGA_BIOS} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Making the 8 x 8 glyph table"
  VERBATIM)
add_custom_target(font_table DEPENDS ${FONT_HEADER})
