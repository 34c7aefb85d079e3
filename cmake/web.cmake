# The web build: the game compiled to WebAssembly with emscripten, for a phone's browser.
#
# Its libraries come from tools/web-deps (TW_WEB_DEPS, the prefix it prints). Two programs:
#   tarrowind       the page (tarrowind.js and .wasm beside index.html, page.js, content.data
#                   and the art packs), served by tools/web-serve
#   tarrowind-node  the command line under node, reading the machine's files: it plays the
#                   scenario scripts against the same code and packed art as the page
# The art packs and the font come from the art packer, built for the machine in host/.
include(ExternalProject)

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
  set(packs "${CMAKE_BINARY_DIR}/art-1x.pack" "${CMAKE_BINARY_DIR}/art-2x.pack")
  set(fonts "${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf" "${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf")
  add_custom_command(OUTPUT ${packs} ${fonts}
    COMMAND "${CMAKE_BINARY_DIR}/host/tw_artpack" "${CMAKE_SOURCE_DIR}/content" "${CMAKE_BINARY_DIR}"
    DEPENDS tw_host "${CMAKE_BINARY_DIR}/host/tw_artpack" ${content_files}
    COMMENT "Drawing the art packs")

  # The content's JSON, the font and the rendered sounds, as one file the page preloads; the
  # pictures come apart, in the tier the screen needs. The walkthrough's film (the player's route
  # and the scripts it includes) goes with them, at the path the game names it by, where node
  # finds it on disk.
  get_filename_component(tw_film_dir "${TW_WALKTHROUGH_FILM}" DIRECTORY)
  get_filename_component(tw_film_dir "${tw_film_dir}" DIRECTORY)
  file(GLOB_RECURSE film_files CONFIGURE_DEPENDS "${tw_film_dir}/*.inc")
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/content.data" "${CMAKE_BINARY_DIR}/content.js"
    COMMAND python3 "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py" content.data
            --preload "${CMAKE_SOURCE_DIR}/content@/content" "${CMAKE_BINARY_DIR}/fonts@/fonts"
                      "${tw_film_dir}@${tw_film_dir}" "${TW_SOUND_DIR}@/sounds"
            --exclude "*.svg" "*.stamp" --js-output=content.js
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    DEPENDS ${content_files} ${fonts} ${film_files} tw_sounds "${TW_SOUND_DIR}/rendered.stamp"
    COMMENT "Packing the content for the page")
  add_custom_target(tw_web_data ALL DEPENDS ${packs} "${CMAKE_BINARY_DIR}/content.data")

  # SDL's Web Audio code calls emscripten's helper that starts the browser's audio at the first
  # touch, and the runtime's dynCall for its callback; both are named from a file, as a "$" in
  # a link option does not survive make and the shell.
  file(WRITE "${CMAKE_BINARY_DIR}/library_funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]")
  add_executable(tarrowind src/web_main.cpp src/platform/web/page.cpp src/platform/web/storage.cpp
                           src/platform/web/fonts.cpp)
  target_link_libraries(tarrowind PRIVATE tw_game SDL2::SDL2 SDL2_ttf::SDL2_ttf SQLite::SQLite3)
  target_compile_definitions(tarrowind PRIVATE TW_FONT_DIR="/fonts" TW_SOUND_DIR="/sounds")
  target_link_options(tarrowind PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -lidbfs.js
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json"
    -sEXPORTED_RUNTIME_METHODS=[FS,FS_createPath,FS_createDataFile,FS_createPreloadedFile,addRunDependency,removeRunDependency,ccall,UTF8ToString]
    -sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_tw_web_resize,_tw_web_background,_tw_web_check,_tw_web_locate,_tw_web_persisted,_tw_web_wake])
  add_dependencies(tarrowind tw_web_data)
  foreach(file index.html page.js)
    add_custom_command(TARGET tarrowind POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/${file}" "${CMAKE_BINARY_DIR}/${file}")
  endforeach()

  add_executable(tarrowind-node src/main.cpp src/platform/web/fonts.cpp)
  target_link_libraries(tarrowind-node PRIVATE tw_game)
  target_compile_definitions(tarrowind-node PRIVATE TW_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content"
                                                    TW_ART_PACK="${CMAKE_BINARY_DIR}/art-1x.pack"
                                                    TW_FONT_DIR="${CMAKE_BINARY_DIR}/fonts")
  target_link_options(tarrowind-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                                             -sEXIT_RUNTIME=1)
  add_dependencies(tarrowind-node tw_web_data)

  if(BUILD_TESTING)
    add_subdirectory(tests/web)
  endif()
endfunction()
