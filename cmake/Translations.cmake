# The user-interface translations: translations/kinovara_<lang>.ts compiled by lrelease into
# kinovara_<lang>.qm in the run folder (the build folder), where start-up loads them for
# "Setting/Language" 1 (en) and 2 (ja). The target i18n_update refreshes the .ts files from the
# sources with lupdate (scripts/i18n-update.sh).
find_package(Qt5LinguistTools 5.15 REQUIRED)

set(KINO_QM_FILES)
foreach(lang en ja)
  set(ts ${CMAKE_SOURCE_DIR}/translations/kinovara_${lang}.ts)
  set(qm ${CMAKE_BINARY_DIR}/kinovara_${lang}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND Qt5::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling kinovara_${lang}.qm"
    VERBATIM)
  list(APPEND KINO_QM_FILES ${qm})
endforeach()
add_custom_target(translations ALL DEPENDS ${KINO_QM_FILES})
add_dependencies(Kinovara translations)

add_custom_target(i18n_update
  COMMAND ${CMAKE_COMMAND} -E env LUPDATE=$<TARGET_FILE:Qt5::lupdate> ${CMAKE_SOURCE_DIR}/scripts/i18n-update.sh
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Refreshing translations/kinovara_*.ts from the sources"
  USES_TERMINAL
  VERBATIM)
