# Run by `cmake --install` (see Install.cmake): fills the templates that name
# installed paths with the prefix being installed into, compresses the manual pages
# and the changelog as Debian wants them (gzip -9n: no name, no time stamp), and
# installs the results.
if(IS_ABSOLUTE "${VORLAK_SHOW_INSTALL_DIR}")
    set(SHOW_DIR "${VORLAK_SHOW_INSTALL_DIR}")
else()
    set(SHOW_DIR "${CMAKE_INSTALL_PREFIX}/${VORLAK_SHOW_INSTALL_DIR}")
endif()
set(VERSION "${VORLAK_VERSION}")
set(MAINTAINER "${VORLAK_MAINTAINER}")
file(MAKE_DIRECTORY "${VORLAK_STAGING_DIR}")

function(VorlakGzip source target)
    execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()

foreach(page vorlak.6 vorlak-render.1 vorlak-assets.1)
    configure_file("${VORLAK_SOURCE_DIR}/docs/man/${page}" "${VORLAK_STAGING_DIR}/${page}" @ONLY)
    VorlakGzip("${VORLAK_STAGING_DIR}/${page}" "${VORLAK_STAGING_DIR}/${page}.gz")
    string(REGEX REPLACE ".*\\." "" section "${page}")
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VORLAK_MANDIR}/man${section}" TYPE FILE
         FILES "${VORLAK_STAGING_DIR}/${page}.gz")
endforeach()

configure_file("${VORLAK_SOURCE_DIR}/packaging/vorlak.desktop.in" "${VORLAK_STAGING_DIR}/vorlak.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VORLAK_DATADIR}/applications" TYPE FILE
     FILES "${VORLAK_STAGING_DIR}/vorlak.desktop")

configure_file("${VORLAK_SOURCE_DIR}/packaging/copyright.in" "${VORLAK_STAGING_DIR}/copyright" @ONLY)
configure_file("${VORLAK_SOURCE_DIR}/packaging/changelog.in" "${VORLAK_STAGING_DIR}/changelog" @ONLY)
VorlakGzip("${VORLAK_STAGING_DIR}/changelog" "${VORLAK_STAGING_DIR}/changelog.gz")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VORLAK_DATADIR}/doc/vorlak" TYPE FILE
     FILES "${VORLAK_STAGING_DIR}/copyright" "${VORLAK_STAGING_DIR}/changelog.gz")
