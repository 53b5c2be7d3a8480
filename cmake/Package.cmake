# Installation and the Debian package (scripts/package.sh: cpack -G DEB on a build with Debian's flags).
#
# Installed, the program finds its read-only data in <prefix>/share/kinovara and keeps the user's
# settings, takes and run log in the user's folders (src/core/tables/RunFolders.h); the build
# folder keeps working as it is, with Resources/ beside the program.
include(GNUInstallDirs)
set(KINO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kinovara)

# The installable zip of the Blender add-on: <build dir>/kinovara_live.zip.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  file(GLOB_RECURSE addon_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/blender/kinovara_live/*.py
       ${CMAKE_SOURCE_DIR}/tools/blender/kinovara_live/*.json)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kinovara_live.zip
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/build-blender-addon.py ${CMAKE_BINARY_DIR}/kinovara_live.zip
    DEPENDS ${addon_files} ${CMAKE_SOURCE_DIR}/tools/pose-stream/kinovara_stream.py
            ${CMAKE_SOURCE_DIR}/scripts/build-blender-addon.py
    COMMENT "Writing kinovara_live.zip")
  add_custom_target(blender_addon_zip ALL DEPENDS ${CMAKE_BINARY_DIR}/kinovara_live.zip)
  install(FILES ${CMAKE_BINARY_DIR}/kinovara_live.zip DESTINATION ${KINO_DATA_DIR}/tools)
endif()

# Programs: the window as "kinovara", the command-line tools beside it, the capture helper out of
# the PATH. The post-installation script gives the helper to the group kinovara (mode 0750, as a
# dpkg-statoverride that every later unpack applies) and the capture capability (packaging/postinst). The system report's helper
# is not installed: nothing in the window opens its report.
install(PROGRAMS $<TARGET_FILE:Kinovara> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME kinovara)
# Stripped, as install(TARGETS) strips the others, when CPack or `cmake --install --strip` asks.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kinovara\")
endif()")
install(TARGETS kinovara-export kinovara-router-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kinovara-capture-helper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kinovara)

# Read-only data: the run-time Resources (with the pictures the build makes) less the files the
# program writes; of those, the shipped defaults a first start copies to the user's folder.
set(kino_user_files config.ini colorConfig.ini datagloveconfig.ini netcardconfig.json w9suitmgr.json)
set(kino_excludes)
foreach(file ${kino_user_files})
  list(APPEND kino_excludes PATTERN ${file} EXCLUDE)
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/Resources/ DESTINATION ${KINO_DATA_DIR}
  ${kino_excludes} PATTERN Video EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/config.ini ${CMAKE_SOURCE_DIR}/Resources/netcardconfig.json
  DESTINATION ${KINO_DATA_DIR})
install(FILES ${KINO_QM_FILES} DESTINATION ${KINO_DATA_DIR}/translations)
# The reference receivers of the pose stream and of VMC.
install(FILES ${CMAKE_SOURCE_DIR}/tools/pose-stream/kinovara_stream.py ${CMAKE_SOURCE_DIR}/tools/vmc/vmc_receiver.py
  DESTINATION ${KINO_DATA_DIR}/tools)

# The desktop: entry, take file type, icons, AppStream metadata, manual pages.
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${pkg}/kinovara.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/kinovara-take.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kinovara.xml)
install(FILES ${pkg}/com.kinovara.Kinovara.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/kinovara.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(KINO_RSVG rsvg-convert)
find_program(KINO_GZIP gzip)
set(kino_icon_sizes 16 22 24 32 48 64 128 256)
set(kino_generated)
if(KINO_RSVG)
  foreach(size ${kino_icon_sizes})
    set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}/kinovara.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}
      COMMAND ${KINO_RSVG} -w ${size} -h ${size} ${pkg}/kinovara.svg -o ${png}
      DEPENDS ${pkg}/kinovara.svg VERBATIM)
    list(APPEND kino_generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
# Manual pages and the package's change log, compressed as Debian installs them.
if(KINO_GZIP)
  foreach(page kinovara.1 kinovara-export.1 kinovara-router-sim.1)
    # The pages name the project's version.
    configure_file(${pkg}/${page} ${CMAKE_BINARY_DIR}/packaging/${page} @ONLY)
    set(gz ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${KINO_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/${page} > ${gz}
      DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page} VERBATIM)
    list(APPEND kino_generated ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # A native package's change log: changelog.gz.
  set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${KINO_GZIP} -9nc ${pkg}/changelog.Debian > ${changelog_gz}
    DEPENDS ${pkg}/changelog.Debian VERBATIM)
  list(APPEND kino_generated ${changelog_gz})
  install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kinovara)
endif()
install(FILES ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kinovara)
# Real-time priority for the group kinovara (PAM's limits), as audio programs' packages grant it to
# their group: in /etc for the package (prefix /usr), under the prefix for any other install.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(kino_limits_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/security/limits.d)
else()
  set(kino_limits_dir ${CMAKE_INSTALL_SYSCONFDIR}/security/limits.d)
endif()
install(FILES ${pkg}/limits-kinovara.conf DESTINATION ${kino_limits_dir} RENAME kinovara.conf)
add_custom_target(packaging_files ALL DEPENDS ${kino_generated})

# cpack -G DEB: dependencies from the binaries (dpkg-shlibdeps) and the fonts and Qt catalogues
# the program reads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kinovara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kinovara developers <developers@kinovara.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inertial motion capture: record, replay, stream and export")
set(CPACK_PACKAGE_DESCRIPTION "Kinovara connects to body-worn IMU suits and data gloves reached through
network routers, solves each actor's body and finger pose 100 times a second
and shows the actors in a 3D view. It records and replays takes, exports
BVH, FBX, glTF 2.0 and C3D (also from the command line with kinovara-export),
streams the pose over UDP and as VMC, calibrates sensors and actors and plots
any quantity. A simulated router (kinovara --simulate) needs no hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kinovara.com/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-dejavu-core")
# What is loaded at run time, which dpkg-shlibdeps cannot see: Qt's SVG image and icon plug-ins
# (the 3D view's buttons), its audio plug-ins (the calibration's sounds) and Mesa's OpenGL drivers;
# Qt's platform and bitmap image plug-ins come with libqt5gui5, OpenSceneGraph's with its library.
# And what the maintainer scripts run: addgroup, setcap.
set(kino_runtime_depends libqt5svg5 libqt5multimedia5-plugins libgl1-mesa-dri adduser libcap2-bin)
list(JOIN kino_runtime_depends ", " kino_runtime_depends)
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${kino_runtime_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/postinst ${pkg}/postrm ${pkg}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The debug symbols in kinovara-dbgsym (a .ddeb beside the .deb): CPack moves them out of the
# unstripped programs, which it then strips itself.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
