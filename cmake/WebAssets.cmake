# vc_web_console(OUTPUT <file> [TARGET <name>])
# Assembles the console page from src/web/console/ into ONE self-contained HTML file: the template
# index.html names every part in its fixed order with marker lines
#   <!-- @include markup/x.html -->   the markup, as it is
#   <!-- @style styles/x.css -->      inlined in a <style> element
#   <!-- @script scripts/x.js -->     inlined in a <script> element
# The page is written at configure time (so a folder embedding it can glob it) and again at build
# time whenever a source changes (TARGET, default vc_web_console, is part of ALL; a library that
# embeds the page should add_dependencies on it). <TARGET>_PAGE is set to the page's path. Every file of the
# folder must be named by the template, so a new panel file cannot be left out silently.
#
# Also runs as a script: cmake -DVC_WEB_SRC=<folder> -DVC_WEB_OUT=<file> -P WebAssets.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(_VC_WEB_ASSETS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
get_filename_component(_VC_WEB_CONSOLE_SRC ${CMAKE_CURRENT_LIST_DIR}/../src/web/console ABSOLUTE)

# The template is index.html unless a third argument names another file of the folder.
function(_vc_web_assemble src out)
  set(template index.html)
  if(ARGC GREATER 2)
    set(template ${ARGV2})
  endif()
  if(NOT EXISTS ${src}/${template})
    message(FATAL_ERROR "page template missing: ${src}/${template}")
  endif()
  file(READ ${src}/${template} page)
  string(REGEX MATCHALL "<!-- @(include|style|script) [^ >]+ -->" markers "${page}")
  set(used "${template}")
  foreach(marker IN LISTS markers)
    string(REGEX REPLACE "^<!-- @([a-z]+) ([^ >]+) -->$" "\\1" kind "${marker}")
    string(REGEX REPLACE "^<!-- @([a-z]+) ([^ >]+) -->$" "\\2" rel "${marker}")
    if(NOT EXISTS ${src}/${rel} OR IS_DIRECTORY ${src}/${rel})
      message(FATAL_ERROR "console page part missing: ${rel}")
    endif()
    file(READ ${src}/${rel} body)
    string(TOLOWER "${body}" lower)
    if(kind STREQUAL "script")
      string(FIND "${lower}" "</script" bad)
      set(wrapped "<script>\n/* ${rel} */\n${body}</script>")
    elseif(kind STREQUAL "style")
      string(FIND "${lower}" "</style" bad)
      set(wrapped "<style>\n/* ${rel} */\n${body}</style>")
    else()
      string(FIND "${body}" "<!-- @" bad)
      set(wrapped "${body}")
    endif()
    if(NOT bad EQUAL -1)
      message(FATAL_ERROR "console page part ${rel} holds text that would end its element early")
    endif()
    string(REPLACE "${marker}" "${wrapped}" page "${page}")
    list(APPEND used ${rel})
  endforeach()
  _vc_require_named(${src} "${used}" "page part" ${template})
  _vc_write_if_changed(${out} "${page}")
endfunction()

# Fails when a file below `dir` is not among `named`, so a new part cannot be left out silently.
function(_vc_require_named dir named what where)
  file(GLOB_RECURSE all LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  foreach(f IN LISTS all)
    if(NOT f IN_LIST named)
      message(FATAL_ERROR "${what} ${f} is not named in ${where}")
    endif()
  endforeach()
endfunction()

# Rewrites a generated file only on change, so an unchanged one does not re-embed or relink anything.
function(_vc_write_if_changed out text)
  if(EXISTS ${out})
    file(READ ${out} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${out} "${text}")
endfunction()

function(vc_web_console)
  cmake_parse_arguments(A "" "OUTPUT;TARGET" "" ${ARGN})
  if(NOT A_OUTPUT)
    message(FATAL_ERROR "vc_web_console: OUTPUT is required")
  endif()
  if(NOT A_TARGET)
    set(A_TARGET vc_web_console)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS LIST_DIRECTORIES false ${_VC_WEB_CONSOLE_SRC}/*)
  _vc_web_assemble(${_VC_WEB_CONSOLE_SRC} ${A_OUTPUT})
  # The page is rewritten only when its text changes, so a stamp records that the check ran.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}.stamp)
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DVC_WEB_SRC=${_VC_WEB_CONSOLE_SRC} -DVC_WEB_OUT=${A_OUTPUT}
            -P ${_VC_WEB_ASSETS_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${_VC_WEB_ASSETS_SCRIPT}
    COMMENT "Assembling the console page"
    VERBATIM)
  add_custom_target(${A_TARGET} ALL DEPENDS ${stamp})
  set(${A_TARGET}_PAGE ${A_OUTPUT} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VC_WEB_OUT)
  if(NOT DEFINED VC_WEB_SRC)
    set(VC_WEB_SRC ${_VC_WEB_CONSOLE_SRC})
  endif()
  _vc_web_assemble(${VC_WEB_SRC} ${VC_WEB_OUT})
endif()
