# Runs at install time (cmake --install, cpack): the files of the package that
# carry the version of this build, which the build wrote to version.txt.
#   share/doc/zqbp/changelog.gz     the project's history as a Debian changelog
#   share/metainfo/ID.metainfo.xml  AppStream metadata with this release
#   share/man/man1/*.1.gz           the manual pages, compressed as Debian has them
# Set before: ZQBP_SOURCE_DIR, ZQBP_VERSION_FILE, ZQBP_MAINTAINER,
# ZQBP_APPSTREAM_ID, ZQBP_HOMEPAGE, ZQBP_MAN_PAGES.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(STRINGS ${ZQBP_VERSION_FILE} ZQBP_PACKAGE_VERSION LIMIT_COUNT 1)

# gzip -n: no name or time stamp inside, so the same text gives the same bytes.
function(compress file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  message(STATUS "Installing: ${file}.gz")
endfunction()

set(changelog ${root}/share/doc/zqbp/changelog)
file(MAKE_DIRECTORY ${root}/share/doc/zqbp)
execute_process(COMMAND bash ${ZQBP_SOURCE_DIR}/scripts/changelog.sh ${ZQBP_PACKAGE_VERSION} ${ZQBP_MAINTAINER}
                OUTPUT_FILE ${changelog} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "changelog.sh failed (${failed})")
endif()
compress(${changelog})

foreach(page ${ZQBP_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  file(COPY ${page} DESTINATION ${root}/share/man/man1)
  compress(${root}/share/man/man1/${name})
endforeach()

# The release date is the day of the commit built, else today.
execute_process(COMMAND git log -1 --format=%cs WORKING_DIRECTORY ${ZQBP_SOURCE_DIR}
                OUTPUT_VARIABLE ZQBP_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ZQBP_RELEASE_DATE MATCHES "^[0-9]+-[0-9]+-[0-9]+$")
  string(TIMESTAMP ZQBP_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
set(metainfo ${root}/share/metainfo/${ZQBP_APPSTREAM_ID}.metainfo.xml)
configure_file(${ZQBP_SOURCE_DIR}/apps/zqbp/zqbp.metainfo.xml.in ${metainfo} @ONLY)
message(STATUS "Installing: ${metainfo}")
