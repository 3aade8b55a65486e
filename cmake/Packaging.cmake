# `cmake --build BUILD --target package`: on Linux a Debian package of everything
# Install.cmake installs; in the Windows build the archive vorlak-VERSION-win32.zip
# with vorlak.exe, the default asset set and a short README.txt. Both take their
# version from the project() line.
set(CPACK_PACKAGE_NAME vorlak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vorlak Quendral 2000 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show of eight OpenGL scenes")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    # The asset tool does not run here: the set comes from a Linux build (the same
    # bytes on every build).
    set(VORLAK_DEFAULT_SET_DIR ${PROJECT_SOURCE_DIR}/build/show CACHE PATH
        "The default asset set a Linux build wrote (its show/ folder), for the archive")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in
                   ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS vorlak RUNTIME DESTINATION .)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
    install(CODE "
        foreach(name ${VORLAK_SHOW_FILES})
            if(NOT EXISTS \"${VORLAK_DEFAULT_SET_DIR}/\${name}\")
                message(FATAL_ERROR \"No default set in ${VORLAK_DEFAULT_SET_DIR}: build the Linux \"
                    \"build first (cmake --preset linux && cmake --build --preset linux), or point \"
                    \"VORLAK_DEFAULT_SET_DIR at the show/ folder of one\")
            endif()
            file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}\" TYPE FILE
                 FILES \"${VORLAK_DEFAULT_SET_DIR}/\${name}\")
        endforeach()")
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME vorlak-${PROJECT_VERSION}-win32)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB)
    # Installed with DESTDIR staging, so that CMAKE_INSTALL_PREFIX is /usr while the
    # install-time files (Install.cmake) are written.
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_INSTALL_PREFIX /usr)
    set(CPACK_SET_DESTDIR ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLAK_PACKAGE_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # vorlak-assets build letters the pictures with these fonts; vorlak-render --video
    # runs the ffmpeg program.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_PACKAGE_DESCRIPTION "\
One full-screen program that plays its music and, in step with it, renders
eight OpenGL 1.1 scenes into a letterboxed band, then exits. Escape ends it,
holding the Up arrow writes a screenshot. Comes with a default asset set
(pictures, meshes and a soundtrack made by the project's own code), the
offline renderer vorlak-render (frames, storyboards and videos) and the asset
tool vorlak-assets (build, check, unpack and pack the show's files).")
endif()
include(CPack)
