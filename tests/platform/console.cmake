# The console runtime's end-to-end tests run kxprobe, alone and as a child of
# itself, from a folder of its own (runChild looks beside the executable).
add_executable(kxprobe ${CMAKE_CURRENT_SOURCE_DIR}/probe/kxprobe.cpp)
target_link_libraries(kxprobe PRIVATE kxplatform kxplatform_window)
set_target_properties(kxprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/probe)
if(TARGET platform_tests)
  add_dependencies(platform_tests kxprobe)
  target_compile_definitions(platform_tests PRIVATE KX_PROBE="$<TARGET_FILE:kxprobe>")
endif()
# The real-window tests type into the window through Xlib, as a player's
# keyboard does.
find_package(X11)
if(TARGET platform_tests AND X11_FOUND)
  target_link_libraries(platform_tests PRIVATE X11::X11)
  target_compile_definitions(platform_tests PRIVATE KX_HAVE_X11=1)
endif()
