# The browser edition's own build rules: the six programs built by
# Emscripten from the same folders' CMakeLists as the native build, each a
# module of its own (MODULARIZE, factory create_NAME), on the web host of
# platform/. The data come from a native build (KX_NATIVE_BUILD: its dist/
# and the font converted there); tools/web/build.sh runs both and
# assembles the page.
set(KX_NATIVE_BUILD "" CACHE PATH "A native build folder (its dist/ and generated/font8x14.inc)")
if(NOT EXISTS ${KX_NATIVE_BUILD}/generated/font8x14.inc)
  message(FATAL_ERROR "KX_NATIVE_BUILD must name a native build folder with generated/font8x14.inc")
endif()
set(KX_WEB_OUT ${CMAKE_BINARY_DIR}/modules)
file(MAKE_DIRECTORY ${KX_WEB_OUT})
set(KX_WEB_JS ${CMAKE_SOURCE_DIR}/platform/web/library_kx.js)

# The waits that suspend a program, and what a module offers the page.
set(KX_WEB_LINK
  -sMODULARIZE=1 -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
  # A trap ends the module through onAbort, as a crash ends a process.
  -sABORT_ON_WASM_EXCEPTIONS=1
  "-sASYNCIFY_IMPORTS=['kxweb_yield','kxweb_wait','kxweb_run_child']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','callMain']"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sTOTAL_STACK=1048576
  --js-library ${KX_WEB_JS})
option(KX_WEB_DEBUG "Emscripten's run-time checks and names in the modules" OFF)
if(KX_WEB_DEBUG)
  list(APPEND KX_WEB_LINK -sASSERTIONS=2 -g2)
endif()

# A program: a module in modules/ for the page.
function(kx_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kxplatform)
  target_link_options(${name} PRIVATE ${KX_WEB_LINK} -sEXPORT_NAME=create_${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KX_WEB_OUT} SUFFIX ".js"
                        LINK_DEPENDS ${KX_WEB_JS})
endfunction()

# The shipped data files come from the native build's dist/.
function(kx_dist_file src)
endfunction()
