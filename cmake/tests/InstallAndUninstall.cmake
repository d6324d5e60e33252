# Installs the build tree below a scratch DESTDIR, checks that every file a
# user needs is there, runs the uninstall script on what was installed and
# checks that no file is left. Uses a manifest of its own (a component
# install), so the build tree's install_manifest.txt is left alone.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -P InstallAndUninstall.cmake

file(REMOVE_RECURSE "${SCRATCH}")
set(ENV{DESTDIR} "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr --component Unspecified
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(wanted
        usr/bin/the-file-snabber
        usr/bin/snabber-cli
        usr/share/applications/se.tovrik.TheFileSnabber.desktop
        usr/share/metainfo/se.tovrik.TheFileSnabber.metainfo.xml
        usr/share/mime/packages/se.tovrik.TheFileSnabber.xml
        usr/share/icons/hicolor/scalable/apps/se.tovrik.TheFileSnabber.svg
        usr/share/icons/hicolor/48x48/apps/se.tovrik.TheFileSnabber.png
        usr/share/man/man1/snabber-cli.1.gz
        usr/share/man/man1/the-file-snabber.1.gz
        usr/share/man/sv/man1/snabber-cli.1.gz
        usr/share/man/sv/man1/the-file-snabber.1.gz
        usr/share/man/de/man1/snabber-cli.1.gz
        usr/share/man/de/man1/the-file-snabber.1.gz
        usr/share/doc/the-file-snabber/copyright
        usr/share/doc/the-file-snabber/changelog.Debian.gz
        usr/share/bash-completion/completions/snabber-cli)
    if(NOT EXISTS "${SCRATCH}/${wanted}")
        message(FATAL_ERROR "not installed: ${wanted}")
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${BUILD_DIR}/install_manifest_Unspecified.txt
                        -P "${SOURCE_DIR}/cmake/Uninstall.cmake"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "uninstall failed: ${status}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES false "${SCRATCH}/*")
if(left)
    message(FATAL_ERROR "left after uninstall: ${left}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
file(REMOVE "${BUILD_DIR}/install_manifest_Unspecified.txt")
