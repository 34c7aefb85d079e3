# Build settings of the outside services and the store links: the identifiers the advertising,
# push, rating and rewarded-video services know the game by, the walkthrough's video, the store's
# addresses, the package-name prefix and the package names of the maker's four other games. The
# defaults are placeholders until the game is published; pass real ones with -D at configure
# time. They are written into generated headers (src/services/*_settings.h.in) and never read at
# run time.

set(TW_AD_BANNER_UNIT "banner-unit-placeholder" CACHE STRING
    "Advertising network: the unit identifier of the bottom banner")
set(TW_AD_INTERSTITIAL_UNIT "interstitial-unit-placeholder" CACHE STRING
    "Advertising network: the unit identifier of the interstitials")
set(TW_PUSH_APP_ID "00000000-0000-0000-0000-000000000000" CACHE STRING
    "Push service: the application identifier (a UUID)")
set(TW_PUSH_SENDER_ID "0000000000000" CACHE STRING
    "Push service: the cloud-messaging sender project number (13 digits)")
set(TW_RATING_APP_ID "123456" CACHE STRING "Rating service: the application identifier")
set(TW_REWARDED_APP_ID "app0000000000000000a" CACHE STRING
    "Rewarded video: the application identifier (20 characters)")
set(TW_REWARDED_ZONE_ID "vz000000000000000000" CACHE STRING "Rewarded video: the zone identifier (20 characters)")
set(TW_WALKTHROUGH_VIDEO_ID "walkthrough" CACHE STRING
    "Video service: the identifier of the walkthrough video")
set(TW_STORE_DEVELOPER_PAGE "https://store.example/store/apps/developer" CACHE STRING
    "Store: the address of the maker's developer page, without its query")
set(TW_STORE_DEVELOPER_ID "Maker Name" CACHE STRING "Store: the maker's name on the developer page (its id)")
set(TW_STORE_LANGUAGE "en" CACHE STRING "Store: the language of the developer page (its hl)")
set(TW_STORE_APP_PAGE "https://store.example/store/apps/details" CACHE STRING
    "Store: the address of an app's page, without its query")
set(TW_STORE_PACKAGE_PREFIX "com.example." CACHE STRING
    "Store: the prefix before each of the other games' package names")
set(TW_MORE_GAMES "escape.cellar;escape.attic;escape.garden;escape.tower" CACHE STRING
    "Store: the package names of the maker's four other games, separated by ;")

# Each value goes into a C++ string literal: refuse what would break out of one.
function(tw_check_setting name)
  if("${${name}}" STREQUAL "" OR "${${name}}" MATCHES "[\"\\\\\n\r\t]")
    message(FATAL_ERROR "${name} = \"${${name}}\": give a value that is not empty and holds no quote, "
                        "backslash, tab or line break (cmake -D${name}=...)")
  endif()
endfunction()
foreach(setting TW_AD_BANNER_UNIT TW_AD_INTERSTITIAL_UNIT TW_PUSH_APP_ID TW_PUSH_SENDER_ID TW_RATING_APP_ID
        TW_REWARDED_APP_ID TW_REWARDED_ZONE_ID TW_WALKTHROUGH_VIDEO_ID TW_STORE_DEVELOPER_PAGE TW_STORE_DEVELOPER_ID TW_STORE_LANGUAGE TW_STORE_APP_PAGE TW_STORE_PACKAGE_PREFIX)
  tw_check_setting(${setting})
endforeach()
string(LENGTH "${TW_PUSH_APP_ID}" tw_uuid_length)
if(NOT TW_PUSH_APP_ID MATCHES "^[0-9a-fA-F]+-[0-9a-fA-F]+-[0-9a-fA-F]+-[0-9a-fA-F]+-[0-9a-fA-F]+$"
   OR NOT tw_uuid_length EQUAL 36)
  message(FATAL_ERROR "TW_PUSH_APP_ID = \"${TW_PUSH_APP_ID}\": give the push application's UUID, "
                      "like 00000000-0000-0000-0000-000000000000")
endif()
if(NOT TW_PUSH_SENDER_ID MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "TW_PUSH_SENDER_ID = \"${TW_PUSH_SENDER_ID}\": give the 13-digit sender project number")
endif()
foreach(page TW_STORE_DEVELOPER_PAGE TW_STORE_APP_PAGE)
  if(NOT ${page} MATCHES "^https?://[^/?#]+/[^?#]*$" OR ${page} MATCHES " ")
    message(FATAL_ERROR "${page} = \"${${page}}\": give an http(s) address with a path and no query, "
                        "like https://store.example/store/apps/details")
  endif()
endforeach()
foreach(id TW_REWARDED_APP_ID TW_REWARDED_ZONE_ID)
  string(LENGTH "${${id}}" tw_id_length)
  if(NOT tw_id_length EQUAL 20)
    message(FATAL_ERROR "${id} = \"${${id}}\": give the rewarded-video service's 20-character identifier")
  endif()
endforeach()
list(LENGTH TW_MORE_GAMES tw_more_games_count)
if(NOT tw_more_games_count EQUAL 4)
  message(FATAL_ERROR "TW_MORE_GAMES holds ${tw_more_games_count} package names: give four, separated by ;")
endif()
list(GET TW_MORE_GAMES 0 TW_MORE_GAME_1)
list(GET TW_MORE_GAMES 1 TW_MORE_GAME_2)
list(GET TW_MORE_GAMES 2 TW_MORE_GAME_3)
list(GET TW_MORE_GAMES 3 TW_MORE_GAME_4)
foreach(setting TW_MORE_GAME_1 TW_MORE_GAME_2 TW_MORE_GAME_3 TW_MORE_GAME_4)
  tw_check_setting(${setting})
endforeach()

set(TW_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/services/ads_settings.h.in ${TW_GENERATED_DIR}/services/ads_settings.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/services/walkthrough_settings.h.in
               ${TW_GENERATED_DIR}/services/walkthrough_settings.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/services/store_links_settings.h.in
               ${TW_GENERATED_DIR}/services/store_links_settings.h @ONLY)
