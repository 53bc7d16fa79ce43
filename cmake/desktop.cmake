# The program itself, build/moorkeep, with the ten sounds beside it: the
# game on the desktop platform (cmake/runtime.cmake).
add_executable(moorkeep ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(moorkeep PRIVATE game platform_desktop)
set_target_properties(moorkeep PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The ten sound files go beside the program.
set(MOORKEEP_SOUNDS fuse house exp flash srdout jab dark hit heart star)
set(MOORKEEP_SOUND_COPIES "")
foreach(name IN LISTS MOORKEEP_SOUNDS)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.ogg
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${CMAKE_SOURCE_DIR}/assets/${name}.ogg ${CMAKE_BINARY_DIR}/${name}.ogg
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${name}.ogg)
  list(APPEND MOORKEEP_SOUND_COPIES ${CMAKE_BINARY_DIR}/${name}.ogg)
endforeach()
add_custom_target(moorkeep_sounds DEPENDS ${MOORKEEP_SOUND_COPIES})
add_dependencies(moorkeep moorkeep_sounds)

# Measuring the running program (not a test).
add_executable(measure_desktop ${CMAKE_SOURCE_DIR}/tools/measure_desktop.cpp)
target_link_libraries(measure_desktop PRIVATE X11::X11)
