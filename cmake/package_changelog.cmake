# Run by cpack once the package's files are staged, before they are packed: writes the changelog,
# signed by the package's maintainer, compressed without a time stamp as Debian keeps it.
set(ZENTIL_CHANGELOG_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ZENTIL_DOCDIR}")
file(MAKE_DIRECTORY "${doc}")
configure_file("${CPACK_ZENTIL_CHANGELOG}" "${doc}/changelog" @ONLY)
execute_process(COMMAND "${CPACK_ZENTIL_GZIP}" -9 -n -f "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot compress ${doc}/changelog")
endif()
