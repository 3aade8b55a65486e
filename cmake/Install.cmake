# What `cmake --install` puts under the prefix on Linux: the three programs, the
# default asset set, manual pages, the desktop entry and its icon, and the files
# Debian wants beside a package's documentation. The files that name installed
# paths (the desktop entry's command, the manual pages' examples) are written at
# install time, so they name the prefix actually installed into.
include(GNUInstallDirs)

set(VORLAK_SHOW_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/vorlak/show)
set(VORLAK_PACKAGE_MAINTAINER "Vorlak Quendral 2000 developers <vorlak@example.org>" CACHE STRING
    "Name <address> of whoever maintains the packages, for the Debian control file and changelog")

install(TARGETS vorlak vorlak-render vorlak-assets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(showFiles)
foreach(name IN LISTS VORLAK_SHOW_FILES)
    list(APPEND showFiles ${CMAKE_BINARY_DIR}/show/${name})
endforeach()
install(FILES ${showFiles} DESTINATION ${VORLAK_SHOW_INSTALL_DIR})
install(FILES ${VORLAK_ICON_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

install(CODE "
    set(VORLAK_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
    set(VORLAK_STAGING_DIR \"${PROJECT_BINARY_DIR}/install-time\")
    set(VORLAK_VERSION \"${PROJECT_VERSION}\")
    set(VORLAK_MAINTAINER \"${VORLAK_PACKAGE_MAINTAINER}\")
    set(VORLAK_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(VORLAK_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    set(VORLAK_SHOW_INSTALL_DIR \"${VORLAK_SHOW_INSTALL_DIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake\")")
