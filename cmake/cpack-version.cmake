# Read by cpack when it runs: the package takes the version of the build
# (version.txt, written at every build by cmake/version.cmake), not the one of
# the day the build folder was configured.
file(STRINGS ${CPACK_ZQBP_VERSION_FILE} CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
set(CPACK_DEBIAN_PACKAGE_VERSION ${CPACK_PACKAGE_VERSION})
