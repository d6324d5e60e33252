# Removes every file that `cmake --install` put in place, as listed in the
# build tree's install_manifest.txt (written by the last install), below
# DESTDIR when that is set. Folders are left, since others may share them.
# Run through the `uninstall` target: cmake --build build --target uninstall

if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run cmake --install first).")
endif()

file(STRINGS "${MANIFEST}" installed)
set(failed "")
foreach(file IN LISTS installed)
    set(path "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        message(STATUS "Removing ${path}")
        file(REMOVE "${path}")
        if(IS_SYMLINK "${path}" OR EXISTS "${path}")
            list(APPEND failed "${path}")
        endif()
    else()
        message(STATUS "Not there: ${path}")
    endif()
endforeach()
if(failed)
    list(JOIN failed "\n  " failedText)
    message(FATAL_ERROR "Could not remove:\n  ${failedText}")
endif()
