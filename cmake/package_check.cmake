# Read by cpack before it makes a package: a Debian package must name its maintainer, and none is
# made up here.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES ".+ <.+@.+>")
  message(FATAL_ERROR
          "The Debian package needs a maintainer as \"Name <address>\", not "
          "'${CPACK_DEBIAN_PACKAGE_MAINTAINER}': make package MAINTAINER=\"Name <address>\", "
          "or configure with -DZENTIL_MAINTAINER=\"Name <address>\", or set DEBFULLNAME and "
          "DEBEMAIL before the first configuration.")
endif()
