# The browser build (emcmake cmake -S . -B build-web, see scripts/web/build.sh): the app alone,
# compiled to WebAssembly against the SDL stack in LUMI_WEB_PREFIX. The server, tests and tools
# stay desktop-only. A source in a folder's web/ subfolder replaces the one of the same name
# in the folder itself; the rest is shared with the desktop build.
if(NOT LUMI_WEB_PREFIX)
  message(FATAL_ERROR "LUMI_WEB_PREFIX must name the prefix scripts/web/install-deps.sh built")
endif()

# Header-only libraries come from the build machine's Debian packages; only their own folders
# are put on the include path, never /usr/include itself.
set(LUMI_WEB_SYSINC ${CMAKE_BINARY_DIR}/sysinc)
file(MAKE_DIRECTORY ${LUMI_WEB_SYSINC})
foreach(dir nlohmann CLI)
  if(NOT EXISTS ${LUMI_WEB_SYSINC}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${LUMI_WEB_SYSINC}/${dir} SYMBOLIC)
  endif()
endforeach()

set(LUMI_WEB_FLAGS -fexceptions)
add_compile_options(${LUMI_WEB_FLAGS} -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  -Wno-deprecated-experimental-coroutine)  # the TS header is what clang 14 with libc++ has
include_directories(${LUMI_ROOT} ${LUMI_WEB_PREFIX}/include ${LUMI_WEB_PREFIX}/include/SDL2 SYSTEM ${LUMI_WEB_SYSINC})

set(web_srcs)
foreach(d platform/core platform common/util common/panels editor storage gallery share room app)
  file(GLOB s CONFIGURE_DEPENDS ${LUMI_ROOT}/${d}/*.cpp)
  file(GLOB w CONFIGURE_DEPENDS ${LUMI_ROOT}/${d}/web/*.cpp)
  foreach(f ${w})
    get_filename_component(n ${f} NAME)
    list(REMOVE_ITEM s ${LUMI_ROOT}/${d}/${n})
  endforeach()
  list(APPEND web_srcs ${s} ${w})
endforeach()

add_executable(lumitrove ${web_srcs} ${LUMI_ROOT}/app/main/main.cpp)
set_target_properties(lumitrove PROPERTIES SUFFIX ".js")
target_link_libraries(lumitrove PRIVATE
  ${LUMI_WEB_PREFIX}/lib/libSDL2_image.a ${LUMI_WEB_PREFIX}/lib/libSDL2_ttf.a
  ${LUMI_WEB_PREFIX}/lib/libfreetype.a ${LUMI_WEB_PREFIX}/lib/libpng16.a ${LUMI_WEB_PREFIX}/lib/libjpeg.a
  ${LUMI_WEB_PREFIX}/lib/libz.a ${LUMI_WEB_PREFIX}/lib/libSDL2.a)

# Packed into lumitrove.data: the assets, the settings and the fonts (subset by
# scripts/web/fonts.sh into LUMI_WEB_FONTS), at the paths of an installed Debian system, where
# the desktop code finds them (the shipped files in /usr/share/lumitrove, an XDG data folder).
set(LUMI_WEB_FONTS ${CMAKE_BINARY_DIR}/fonts CACHE PATH "subset fonts")
set(font_dir /usr/share/fonts/truetype)
# SDL's audio calls these from its own JS (it resumes the audio context on the first gesture);
# written to a file because a "$" does not survive the build tool and the shell.
file(WRITE ${CMAKE_BINARY_DIR}/js-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(lumitrove PRIVATE ${LUMI_WEB_FLAGS}
  -sFETCH=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1 -lidbfs.js -lwebsocket.js
  -sMODULARIZE=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=[_main,_lumi_picture_chosen,_lumi_text_input,_lumi_script,_lumi_leaving,_lumi_clipboard_done]"
  "-sEXPORTED_RUNTIME_METHODS=[ccall,FS,UTF8ToString,addRunDependency,removeRunDependency]"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/js-functions.json
  "SHELL:--preload-file ${LUMI_ROOT}/assets@/usr/share/lumitrove/assets"
  "SHELL:--preload-file ${LUMI_ROOT}/config/settings.json@/usr/share/lumitrove/settings.json"
  "SHELL:--preload-file ${LUMI_WEB_FONTS}/DejaVuSans.ttf@${font_dir}/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file ${LUMI_WEB_FONTS}/DejaVuSans-Bold.ttf@${font_dir}/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file ${LUMI_WEB_FONTS}/DroidSansFallbackFull.ttf@${font_dir}/droid/DroidSansFallbackFull.ttf")
