# vc_web_tv(WEBROOT <folder>)
# Puts the Booth TV page and what it loads below WEBROOT, where the program's embedding finds them:
#   web/tv.html          assembled from src/web/tv/page/tv.html (its @style/@script parts inlined,
#                        every file of page/ named by it, as for the console page)
#   web/<name>           every other file directly inside src/web/tv/ as it is (petalgrace.js,
#                        tv_visuals.js, ...), so a new script needs no edit here
#   assets/fonts/<name>  the fonts of assets/fonts/ (the .ttf files only; licences stay beside them)
# Done at configure time, so the embedding's glob sees every file; each source is a configure
# dependency, so an edit re-runs the step on the next build.
function(vc_web_tv)
  cmake_parse_arguments(A "" "WEBROOT" "" ${ARGN})
  set(tv ${PROJECT_SOURCE_DIR}/src/web/tv)
  file(GLOB_RECURSE parts CONFIGURE_DEPENDS LIST_DIRECTORIES false ${tv}/page/*)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${parts})
  _vc_web_assemble(${tv}/page ${A_WEBROOT}/web/tv.html tv.html)

  file(GLOB scripts CONFIGURE_DEPENDS LIST_DIRECTORIES false ${tv}/*)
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
