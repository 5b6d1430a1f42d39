# vc_embed(TARGET <library> NAME <identifier> DIR <folder> [GENERATED <relative path>...] [DEPENDS <file>...])
# Links every file below DIR into TARGET through assembler .incbin, so large files cost the compiler
# nothing. Callers include "embedded/<NAME>.h" and call vc::embedded::<NAME>(), which returns an
# EmbeddedFiles index keyed by the path relative to DIR ("console/index.html").
# Writes content only when it differs, so an unchanged folder rebuilds nothing. Unlike
# file(CONFIGURE) it substitutes nothing, so file names holding "@x@" or "${x}" stay intact.
# GENERATED names files below DIR that a build step writes (custom command outputs in the caller's
# folder): they need not exist when CMake runs, and the embedding is rebuilt after them. DEPENDS
# adds further outputs to wait for, such as the stamp of a step that writes several files.
function(_vc_embed_write path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

function(vc_embed)
  cmake_parse_arguments(A "" "TARGET;NAME;DIR" "GENERATED;DEPENDS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${A_DIR} ${A_DIR}/*)
  list(APPEND files ${A_GENERATED})
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(asm "\t.section .rodata\n")
  set(decls "")
  set(rows "")
  set(i 0)
  foreach(f ${files})
    set(sym vc_embed_${A_NAME}_${i})
    string(APPEND asm "\t.balign 16\n\t.global ${sym}_begin\n\t.global ${sym}_end\n"
                      "\t.hidden ${sym}_begin\n\t.hidden ${sym}_end\n"
                      "${sym}_begin:\n\t.incbin \"${A_DIR}/${f}\"\n${sym}_end:\n\t.byte 0\n")
    string(APPEND decls "extern \"C\" const unsigned char ${sym}_begin[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
    string(APPEND rows "    {\"${f}\", ${sym}_begin, ${sym}_end},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm "\t.section .note.GNU-stack,\"\",@progbits\n")
  _vc_embed_write(${out}/${A_NAME}.S "${asm}")
  _vc_embed_write(${out}/${A_NAME}.h
"#pragma once
#include \"common/embedded.h\"
namespace vc::embedded {
const EmbeddedFiles& ${A_NAME}();
}
")
  _vc_embed_write(${out}/${A_NAME}.cpp
"#include \"embedded/${A_NAME}.h\"
${decls}
namespace vc::embedded {
namespace {
struct Row { const char* path; const unsigned char* begin; const unsigned char* end; };
const Row kRows[] = {
${rows}    {nullptr, nullptr, nullptr},
};
}  // namespace
const EmbeddedFiles& ${A_NAME}() {
  static const EmbeddedFiles files = [] {
    std::vector<EmbeddedFile> list;
    for (const Row* r = kRows; r->path; ++r)
      list.push_back({r->path, std::span<const unsigned char>(r->begin, static_cast<size_t>(r->end - r->begin))});
    return EmbeddedFiles(std::move(list));
  }();
  return files;
}
}  // namespace vc::embedded
")
  set(deps ${A_DEPENDS})
  foreach(f ${files})
    list(APPEND deps ${A_DIR}/${f})
  endforeach()
  set_source_files_properties(${out}/${A_NAME}.S PROPERTIES OBJECT_DEPENDS "${deps}")
  target_sources(${A_TARGET} PRIVATE ${out}/${A_NAME}.S ${out}/${A_NAME}.cpp)
  target_include_directories(${A_TARGET} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
