# What `cmake --install` lays out under the prefix, and the .deb made of it
# (`cpack -G DEB` in the build folder):
#
#   bin/kx-bowls, bin/kx-bowls-learn   the launcher (one script, two names)
#   lib/games/kx-bowls/                the six programs
#   share/games/kx-bowls/              the data they ship with
#   share/applications, share/metainfo, share/icons, share/man/man6,
#   share/doc/kx-bowls                 desktop entry, AppStream data, icons,
#                                      manual page, copyright and changelog
#
# The programs read and write their files in the current folder, so nothing
# runs from the prefix itself: the launcher copies the programs and the data
# into the player's own game folder and starts the game there. The launcher
# finds both folders relative to itself; they are fixed names (no multiarch
# library folder) for that reason, in the folders Debian keeps for a game's
# programs and data.
set(KX_PROGRAM_DIR lib/games/kx-bowls)
set(KX_DATA_DIR share/games/kx-bowls)
set(KX_DOC_DIR share/doc/kx-bowls)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(KX_PROGRAMS kxbowls kxlearn kxmenu kxhelp kxloader kxdetail)
install(TARGETS ${KX_PROGRAMS} RUNTIME DESTINATION ${KX_PROGRAM_DIR})

# Every data file of dist/ a fresh game folder starts from. The player's own
# files among them (settings, name, world list) are only seeds: the launcher
# never overwrites them once the player has them.
set(KX_DATA_FILES KXBOWLS.INI KXMENU.CFG KXPLAYER.ID kx-world.txt KXloader.dat)
list(TRANSFORM KX_DATA_FILES PREPEND ${KX_DIST}/)
install(FILES ${KX_DATA_FILES} ${KX_SCENE_FILES} DESTINATION ${KX_DATA_DIR})

install(PROGRAMS ${CMAKE_SOURCE_DIR}/data/desktop/kx-bowls DESTINATION bin)
install(CODE "
  set(kx_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK kx-bowls \"\${kx_bin}/kx-bowls-learn\" RESULT kx_link SYMBOLIC)
  if(NOT kx_link STREQUAL \"0\")
    message(FATAL_ERROR \"kx-bowls-learn: \${kx_link}\")
  endif()
  message(STATUS \"Installing: \${kx_bin}/kx-bowls-learn -> kx-bowls\")
")

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/copyright ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${KX_DOC_DIR})

# ----------------------------------------------------------------- the .deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kx-bowls)
set(CPACK_PACKAGE_VENDOR "K-X Lawn Bowls developers")
set(CPACK_PACKAGE_CONTACT "K-X Lawn Bowls developers <kx-bowls@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lawn bowls game in perspective, for one or two players")
set(CPACK_PACKAGE_DESCRIPTION
"Lawn bowls on one PC: the green in perspective from behind the mat, an
overhead plan map with gauges, and the score on top. Play against the
computer, with a friend on the same keyboard, or watch the computer play
itself. Bowls run with bias on greens whose speed changes from end to end,
drift in the wind, strike each other and the jack, and fall into the ditch.
.
A learning edition teaches the game one lesson at a time, and a settings
editor keeps a world list of tournament ratings that players exchange.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section for packages whose commands live in
# /usr/games, which is not on every PATH (root's, a container's), and the
# menu entry starts the launcher by name from PATH.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KX_WEB_HOME}")
# dpkg-shlibdeps names the libraries the programs really link (SDL2, AdPlug,
# libpng, the C++ run-time); without it, the list a Debian 12 build links.
find_program(KX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libgcc-s1, libstdc++6, libsdl2-2.0-0, libx11-6, libadplug-2.3.3-0, libpng16-16")
endif()
include(CPack)
