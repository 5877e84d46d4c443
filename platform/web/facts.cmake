# kx-facts.js: the console's facts for the page (screen, key queue, programs,
# keys, shift bits, sound kinds, EGA colours), written by kxwebfacts from the
# C++ headers. Part of every native build, the player's too: tools/web/build.sh
# puts it into the page.
add_executable(kxwebfacts ${CMAKE_SOURCE_DIR}/platform/web/facts.cpp)
target_link_libraries(kxwebfacts PRIVATE kxplatform)
set(KX_WEB_FACTS ${CMAKE_BINARY_DIR}/generated/kx-facts.js)
add_custom_command(OUTPUT ${KX_WEB_FACTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kxwebfacts ${KX_WEB_FACTS}
  DEPENDS kxwebfacts VERBATIM)
add_custom_target(kxwebfacts_js ALL DEPENDS ${KX_WEB_FACTS})
