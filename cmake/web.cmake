# The web build: the game compiled to WebAssembly with emscripten, for a phone's browser.
#
# Its libraries come from tools/web-deps (TW_WEB_DEPS, the prefix it prints). Two programs:
#   tarrowind       the page: tarrowind.js and .wasm, content.data with the JSON and the fonts,
#                   the art pack; laid out with web/ as the site in site/ by tools/web-site,
#                   which tools/web-serve serves
#   tarrowind-node  the command line under node, reading the machine's files: it plays the
#                   scenario scripts against the same code and packed art as the page
# The art pack and the icons come from the art packer, built for the machine in host/.
include(ExternalProject)
# Debian's own Python, which sees Debian's fonttools (and the tests' selenium and PIL).
find_program(TW_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(TW_WEB_DEPS "" CACHE PATH "The prefix tools/web-deps installed the web build's libraries into")
if(NOT EXISTS "${TW_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "the web build's libraries are missing from \"${TW_WEB_DEPS}\": run tools/web-deps first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${TW_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${TW_WEB_DEPS}")

# Found there and only there: emscripten's own folder holds an SDL2 package that would fetch
# emscripten's port at build time.
foreach(lib SDL2 SDL2_ttf SDL2_image SDL2_mixer freetype)
  set(${lib}_DIR "${TW_WEB_DEPS}/lib/cmake/${lib}" CACHE PATH "" FORCE)
endforeach()
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
# SDL2_image reads and writes PNG with its own built-in code here, yet its package file asks for
# libpng whenever PNG is on; an empty stand-in answers it.
add_library(PNG::PNG INTERFACE IMPORTED)
# HarfBuzz's package names the thread library; this build runs in one thread and links none.
add_library(Threads::Threads INTERFACE IMPORTED)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
foreach(lib SDL2 SDL2_ttf SDL2_image SDL2_mixer)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

# The art pack's pictures: libwebp's decoder (the encoder is the machine's, in the art packer).
add_library(tw_webp_lib STATIC IMPORTED)
set_target_properties(tw_webp_lib PROPERTIES IMPORTED_LOCATION "${TW_WEB_DEPS}/lib/libwebp.a"
                                             INTERFACE_INCLUDE_DIRECTORIES "${TW_WEB_DEPS}/include")
add_library(tw_webp INTERFACE)
target_link_libraries(tw_webp INTERFACE tw_webp_lib)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${TW_WEB_DEPS}/lib/libsqlite3.a"
                                                 INTERFACE_INCLUDE_DIRECTORIES "${TW_WEB_DEPS}/include")

# JSON is header-only: its headers are copied from the machine's package, so that the machine's
# own include folder (its C library's headers) never reaches the compiler.
find_path(TW_HOST_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY "${TW_HOST_JSON_DIR}/nlohmann" DESTINATION "${CMAKE_BINARY_DIR}/host-include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/host-include")

# Content errors are exceptions inside the loader.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Compiled for size: the page's download is mostly this code and the pictures.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")

function(tw_web_targets)
  # The art packer and the font, made on the machine; and the window build, whose pictures the
  # page's are compared with.
  ExternalProject_Add(tw_host
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/host"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTW_BENCH=OFF -DTW_WERROR=${TW_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target tw_artpack tarrowind -j4
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${CMAKE_BINARY_DIR}/host/tw_artpack")
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
  # The pack (art/art.pack and its parts, art_pack.h): part 0 holds what the screens up to the
  # first scene show, so the page starts once it has that and fetches the rest as the game runs.
  # WebP quality 85: a first visit at DPR 3 within 3 MB; each picture that quality would blur past
  # the art's edges is written at a higher one (art_pack.cpp, nearArt).
  set(art "${CMAKE_BINARY_DIR}/art")
  set(packed_fonts "${art}/fonts/DejaVuSans.ttf" "${art}/fonts/DejaVuSans-Bold.ttf")
  add_custom_command(OUTPUT "${art}/art.pack" ${packed_fonts}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${art}"
    COMMAND "${CMAKE_BINARY_DIR}/host/tw_artpack" "${CMAKE_SOURCE_DIR}/content" "${art}" --first main --quality 85
    DEPENDS tw_host "${CMAKE_BINARY_DIR}/host/tw_artpack" ${content_files}
    COMMENT "Drawing the art pack"
    VERBATIM)
  # The icons of the page put on a home screen: the medallion of the intro's logo.
  set(icons "${CMAKE_BINARY_DIR}/icons/icon-192.png" "${CMAKE_BINARY_DIR}/icons/icon-512.png")
  add_custom_command(OUTPUT ${icons}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons"
    COMMAND "${CMAKE_BINARY_DIR}/host/tw_artpack" --icon "${CMAKE_SOURCE_DIR}/content" shell/intro_logo.svg
            -84,-84,168 "#121a2b" "${CMAKE_BINARY_DIR}/icons" 192 512
    DEPENDS tw_host "${CMAKE_BINARY_DIR}/host/tw_artpack" "${CMAKE_SOURCE_DIR}/content/art/shell/intro_logo.svg"
    COMMENT "Drawing the page's icons"
    VERBATIM)
  # The fonts cut down to the characters the game can show (the content's and the code's texts).
  file(GLOB_RECURSE code_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp")
  set(fonts "${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf" "${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf")
  add_custom_command(OUTPUT ${fonts}
    COMMAND "${TW_DEBIAN_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/web-site" fonts --from "${art}/fonts"
            --to "${CMAKE_BINARY_DIR}/fonts" --texts "${CMAKE_SOURCE_DIR}/content" "${CMAKE_SOURCE_DIR}/src"
    DEPENDS ${packed_fonts} ${content_files} ${code_files} "${CMAKE_SOURCE_DIR}/tools/web-site"
    COMMENT "Cutting the fonts down to the game's characters"
    VERBATIM)

  # The content's JSON and route (the walkthrough's film and the hints read it) and the font, as
  # one file the page preloads; the pictures come apart, in the tier the screen needs.
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/content.data" "${CMAKE_BINARY_DIR}/content.js"
    COMMAND python3 "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py" content.data
            --preload "${CMAKE_SOURCE_DIR}/content@/content" "${CMAKE_BINARY_DIR}/fonts@/fonts"
            --exclude "*.svg" "*/demo/*" --js-output=content.js
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    DEPENDS ${content_files} ${fonts}
    COMMENT "Packing the content for the page")
  # The rendered sounds, a package of their own that the page loads after its first frame: the
  # game starts without them, and the mixer reads each file when it is first played.
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/sounds.data" "${CMAKE_BINARY_DIR}/sounds.js"
    COMMAND python3 "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py" sounds.data
            --preload "${TW_SOUND_DIR}@/sounds" --exclude "*.stamp" --js-output=sounds.js
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    DEPENDS tw_sounds "${TW_SOUND_DIR}/rendered.stamp"
    COMMENT "Packing the sounds for the page")
  add_custom_target(tw_web_data ALL DEPENDS "${art}/art.pack" ${icons} "${CMAKE_BINARY_DIR}/content.data"
                    "${CMAKE_BINARY_DIR}/sounds.data")

  # SDL's Web Audio code calls emscripten's helper that starts the browser's audio at the first
  # touch, and the runtime's dynCall for its callback; both are named from a file, as a "$" in
  # a link option does not survive make and the shell.
  file(WRITE "${CMAKE_BINARY_DIR}/library_funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]")
  add_executable(tarrowind src/web_main.cpp src/platform/web/page.cpp src/platform/web/storage.cpp
                           src/platform/web/fonts.cpp)
  target_link_libraries(tarrowind PRIVATE tw_game SDL2::SDL2 SDL2_ttf::SDL2_ttf SQLite::SQLite3)
  target_compile_definitions(tarrowind PRIVATE TW_FONT_DIR="/fonts" TW_SOUND_DIR="/sounds")
  target_link_options(tarrowind PRIVATE -Oz
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -lidbfs.js
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json"
    -sEXPORTED_RUNTIME_METHODS=[FS,FS_createPath,FS_createDataFile,FS_createPreloadedFile,addRunDependency,removeRunDependency,ccall,UTF8ToString]
    -sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_tw_web_resize,_tw_web_background,_tw_web_check,_tw_web_locate,_tw_web_persisted,_tw_web_wake,_tw_web_art_arrived])
  add_dependencies(tarrowind tw_web_data)

  # The site a static host serves (site/): every file but the page and its service worker under
  # a name carrying its contents' hash, each written compressed beside it.
  file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*")
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/site/index.html"
    COMMAND "${TW_DEBIAN_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/web-site" lay --build "${CMAKE_BINARY_DIR}"
            --page "${CMAKE_SOURCE_DIR}/web" --out "${CMAKE_BINARY_DIR}/site"
    DEPENDS tarrowind "${art}/art.pack" ${icons} "${CMAKE_BINARY_DIR}/content.data"
            "${CMAKE_BINARY_DIR}/sounds.data" ${page_files}
            "${CMAKE_SOURCE_DIR}/tools/web-site"
    COMMENT "Laying out the site"
    VERBATIM)
  add_custom_target(tw_web_site ALL DEPENDS "${CMAKE_BINARY_DIR}/site/index.html")

  add_executable(tarrowind-node src/main.cpp src/platform/web/fonts.cpp)
  target_link_libraries(tarrowind-node PRIVATE tw_game)
  target_compile_definitions(tarrowind-node PRIVATE TW_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content"
                                                    TW_ART_PACK="${art}/art.pack"
                                                    TW_FONT_DIR="${CMAKE_BINARY_DIR}/fonts")
  target_link_options(tarrowind-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                                             -sEXIT_RUNTIME=1)
  add_dependencies(tarrowind-node tw_web_data)

  if(BUILD_TESTING)
    add_subdirectory(tests/web)
  endif()
endfunction()
