# The browser edition: the six programs built by Emscripten, each a module of
# its own (MODULARIZE, factory create_NAME), on the web backend of platform/.
# The data comes from a native build (KX_NATIVE_BUILD: its dist/ and the
# font converted there); tools/web/build.sh runs both and assembles the page.
set(KX_NATIVE_BUILD "" CACHE PATH "A native build folder (its dist/ and generated/font8x14.inc)")
if(NOT EXISTS ${KX_NATIVE_BUILD}/generated/font8x14.inc)
  message(FATAL_ERROR "KX_NATIVE_BUILD must name a native build folder with generated/font8x14.inc")
endif()
set(KX_WEB_OUT ${CMAKE_BINARY_DIR}/modules)
file(MAKE_DIRECTORY ${KX_WEB_OUT})

set(P ${CMAKE_SOURCE_DIR}/platform)
file(GLOB KX_WEB_PLATFORM CONFIGURE_DEPENDS ${P}/*.cpp ${P}/web/*.cpp)
# What only Linux has: processes, futexes, SDL, PNG files.
list(REMOVE_ITEM KX_WEB_PLATFORM ${P}/console.cpp ${P}/child.cpp ${P}/key_wait.cpp
     ${P}/snapshot_png.cpp ${P}/window.cpp ${P}/window_settings.cpp ${P}/audio.cpp
     ${P}/mixer.cpp ${P}/scaler.cpp)
# The native build's writer of the page's facts, no part of a module.
list(REMOVE_ITEM KX_WEB_PLATFORM ${P}/web/facts.cpp)
# Whole objects: the canvas device installs itself before main().
add_library(kxplatform OBJECT ${KX_WEB_PLATFORM})
target_include_directories(kxplatform PUBLIC ${CMAKE_SOURCE_DIR} ${P} PRIVATE ${KX_NATIVE_BUILD}/generated)

set(KX_SHIPPED_INC ${CMAKE_BINARY_DIR}/contract/shipped_settings.inc)
add_custom_command(OUTPUT ${KX_SHIPPED_INC}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/data/default-settings.tmp -DOUT=${KX_SHIPPED_INC}
          -P ${CMAKE_SOURCE_DIR}/contract/shipped_settings.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/data/default-settings.tmp ${CMAKE_SOURCE_DIR}/contract/shipped_settings.cmake
  VERBATIM)
add_library(kxcontract STATIC ${CMAKE_SOURCE_DIR}/contract/contract.cpp ${KX_SHIPPED_INC})
target_include_directories(kxcontract PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/contract)
target_link_libraries(kxcontract PUBLIC kxplatform)

# The waits that suspend a program, and what a module offers the page.
set(KX_WEB_LINK
  -sMODULARIZE=1 -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
  # A trap ends the module through onAbort, as a crash ends a process.
  -sABORT_ON_WASM_EXCEPTIONS=1
  "-sASYNCIFY_IMPORTS=['kxweb_yield','kxweb_wait','kxweb_run_child']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV']"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sTOTAL_STACK=1048576
  --js-library ${P}/web/library_kx.js)
option(KX_WEB_DEBUG "Emscripten's run-time checks and names in the modules" OFF)
if(KX_WEB_DEBUG)
  list(APPEND KX_WEB_LINK -sASSERTIONS=2 -g2)
endif()

function(kx_web_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kxplatform)
  target_link_options(${name} PRIVATE ${KX_WEB_LINK} -sEXPORT_NAME=create_${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KX_WEB_OUT} SUFFIX ".js"
                        LINK_DEPENDS ${P}/web/library_kx.js)
endfunction()

set(S ${CMAKE_SOURCE_DIR})
file(GLOB KX_GAME_SOURCES CONFIGURE_DEPENDS ${S}/game/*.cpp)
foreach(edition play learn)
  if(edition STREQUAL play)
    set(prog kxbowls)
    set(learn 0)
  else()
    set(prog kxlearn)
    set(learn 1)
  endif()
  kx_web_program(${prog} ${KX_GAME_SOURCES})
  target_compile_definitions(${prog} PRIVATE KX_LEARN=${learn})
  target_link_libraries(${prog} PRIVATE kxcontract)
endforeach()

file(GLOB KX_MENU_SOURCES CONFIGURE_DEPENDS ${S}/menu/*.cpp)
kx_web_program(kxmenu ${KX_MENU_SOURCES})
target_link_libraries(kxmenu PRIVATE kxcontract)
kx_web_program(kxhelp ${S}/help/codec.cpp ${S}/help/helppages.cpp ${S}/help/main.cpp)
target_link_libraries(kxhelp PRIVATE kxcontract)
kx_web_program(kxloader ${S}/loader/scene.cpp ${S}/loader/picture.cpp ${S}/loader/main.cpp)
target_link_libraries(kxloader PRIVATE kxcontract)
kx_web_program(kxdetail ${S}/detail/pregame.cpp ${S}/detail/main.cpp ${S}/loader/scene.cpp
               ${S}/loader/picture.cpp)
target_link_libraries(kxdetail PRIVATE kxcontract)
