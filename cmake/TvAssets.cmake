# vc_web_tv(WEBROOT <folder>)
# Puts the Booth TV page and what it loads below WEBROOT, where the program's embedding finds them:
#   web/tv.html          assembled from src/web/tv/page/tv.html (its @style/@script parts inlined,
#                        every file of page/ named by it, as for the console page)
#   web/tv_visuals.js    the visual engine as one script: the parts of src/web/tv/visuals/ in the
#                        order listed below, then src/web/tv/tv_visuals.js
#   web/<name>           every other file directly inside src/web/tv/ as it is (petalgrace.js, ...),
#                        so a new script needs no edit here
#   assets/fonts/<name>  the fonts of assets/fonts/ (the .ttf files only; licences stay beside them)
# Done at configure time, so the embedding's glob sees every file; each source is a configure
# dependency, so an edit re-runs the step on the next build.
#
# Also runs as a script that writes the visual engine alone (VC_TV_SRC, default src/web/tv):
#   cmake -DVC_TV_VISUALS_OUT=<file> [-DVC_TV_SRC=<folder>] -P TvAssets.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
if(NOT COMMAND _vc_web_assemble)
  include(${CMAKE_CURRENT_LIST_DIR}/WebAssets.cmake)
endif()

get_filename_component(_VC_WEB_TV_SRC ${CMAKE_CURRENT_LIST_DIR}/../src/web/tv ABSOLUTE)

# The parts of the visual engine in load order: each part reads only the ones before it, and
# tv_visuals.js reads them all. Every file of visuals/ must be listed, so none is left out silently.
set(_VC_TV_VISUALS_PARTS drawing.js pools.js audio_model.js dance_presets.js romance_presets.js)

function(_vc_tv_visuals tv out)
  _vc_require_named(${tv}/visuals "${_VC_TV_VISUALS_PARTS}" "visuals part" TvAssets.cmake)
  list(TRANSFORM _VC_TV_VISUALS_PARTS PREPEND visuals/ OUTPUT_VARIABLE files)
  list(APPEND files tv_visuals.js)
  set(script "")
  foreach(rel IN LISTS files)
    if(NOT EXISTS ${tv}/${rel})
      message(FATAL_ERROR "visuals part missing: ${rel}")
    endif()
    file(READ ${tv}/${rel} body)
    string(APPEND script "/* ${rel} */\n${body}")
  endforeach()
  _vc_write_if_changed(${out} "${script}")
endfunction()

function(vc_web_tv)
  cmake_parse_arguments(A "" "WEBROOT" "" ${ARGN})
  set(tv ${_VC_WEB_TV_SRC})
  file(GLOB_RECURSE parts CONFIGURE_DEPENDS LIST_DIRECTORIES false ${tv}/page/*)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${parts})
  _vc_web_assemble(${tv}/page ${A_WEBROOT}/web/tv.html tv.html)

  file(GLOB visuals CONFIGURE_DEPENDS LIST_DIRECTORIES false ${tv}/visuals/*)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${visuals} ${tv}/tv_visuals.js)
  _vc_tv_visuals(${tv} ${A_WEBROOT}/web/tv_visuals.js)

  file(GLOB scripts CONFIGURE_DEPENDS LIST_DIRECTORIES false ${tv}/*)
  list(REMOVE_ITEM scripts ${tv}/tv_visuals.js)
  foreach(f ${scripts})
    get_filename_component(name ${f} NAME)
    configure_file(${f} ${A_WEBROOT}/web/${name} COPYONLY)
  endforeach()

  file(GLOB fonts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/fonts/*.ttf)
  foreach(f ${fonts})
    get_filename_component(name ${f} NAME)
    configure_file(${f} ${A_WEBROOT}/assets/fonts/${name} COPYONLY)
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VC_TV_VISUALS_OUT)
  if(NOT DEFINED VC_TV_SRC)
    set(VC_TV_SRC ${_VC_WEB_TV_SRC})
  endif()
  _vc_tv_visuals(${VC_TV_SRC} ${VC_TV_VISUALS_OUT})
endif()
