# Installs the build into a fresh prefix (the programs, the data, the desktop entry, the icons,
# the metadata, the manual pages and the completion) and runs the installed korvex-convert from there, with a fresh settings folder: it must
# find the format profiles that were installed beside it.
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -P check_install.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()
set(profiles ${prefix}/share/korvex-video-converter/korvexavimovformat.ini)
set(share ${prefix}/share)
foreach(file ${prefix}/bin/korvex-convert ${prefix}/bin/korvex-play
    ${prefix}/bin/korvex-video-converter ${profiles}
    ${share}/korvex-video-converter/skin/avimovcover.jpg
    ${share}/korvex-video-converter/icons/hicolor/128x128/apps/korvex-video-converter.png
    ${share}/applications/com.korvexsoft.VideoConverter.desktop
    ${share}/metainfo/com.korvexsoft.VideoConverter.metainfo.xml
    ${share}/man/man1/korvex-convert.1.gz ${share}/man/man1/korvex-play.1.gz
    ${share}/man/man1/korvex-video-converter.1.gz
    ${share}/bash-completion/completions/korvex-convert
    ${share}/doc/korvex-video-converter/copyright
    ${share}/icons/hicolor/scalable/apps/korvex-video-converter.svg
    ${share}/icons/hicolor/48x48/apps/korvex-video-converter.png)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KORVEX_APPDATA=${WORK_DIR}/appdata HOME=${WORK_DIR}/home
    ${prefix}/bin/korvex-convert --info
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed korvex-convert --info failed (${status}): ${err}")
endif()
string(FIND "${out}" "Delivered profiles:   ${profiles}\n" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the installed program did not use its installed profiles:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
