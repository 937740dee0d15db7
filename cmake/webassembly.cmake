# The engine for WebAssembly, when the project is configured with emcmake
# (Debian's emscripten): the objects of tessadox_engine and the entry point
# of web/wasm/, linked with zlib and libpng built for WebAssembly
# (scripts/build-wasm-deps) into tessadox_module.js, an ES module that holds
# the wasm bytes and loads them in browsers, workers and Node alike.
# scripts/build-wasm configures, builds and copies it into web/dist/.

# What the engine's code needs beyond the native build's flags:
# - C++ exceptions caught, as the library catches them: memory that runs
#   out is its TESSADOX_E_NO_MEMORY instead of an aborted module.
# - WebAssembly's vector instructions (SIMD: Chromium 91, Firefox 89,
#   Safari 16.4, Node 16.4 on), which draw the same bytes a little faster.
# - Its saturating conversions of doubles to integers (every engine since
#   2020): one instruction for each truncation in the plotting step, which
#   otherwise is a compare and a branch around a trapping conversion. Every
#   value the engine converts is in range, so the bytes are the same.
set(wasm_code_flags -msimd128 -mnontrapping-fptoint -fexceptions)
target_compile_options(tessadox_engine PRIVATE ${wasm_code_flags}
  # emscripten's libc++ 13 lacks std::bit_cast, which the engine uses.
  "SHELL:-include ${PROJECT_SOURCE_DIR}/web/wasm/compat.hpp")

# Every function of the public header (the library's version script
# exports the tessadox_ names, all of them), the draw of web/wasm/entry.c,
# and mallinfo, whose count of bytes in use the tests check that a draw
# gives back.
file(READ include/tessadox/tessadox.h public_header)
string(REGEX MATCHALL "TESSADOX_API[^;(]*[ *]tessadox_[a-z0-9_]+\\(" declarations "${public_header}")
set(exported _malloc _free _mallinfo _tessadox_web_draw)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](tessadox_[a-z0-9_]+)\\($" "_\\1" name "${declaration}")
  list(APPEND exported ${name})
endforeach()
list(LENGTH exported exported_count)
if(exported_count LESS 10)
  message(FATAL_ERROR "found too few functions in include/tessadox/tessadox.h: ${exported}")
endif()
list(JOIN exported "," exported)

add_executable(tessadox_module web/wasm/entry.c $<TARGET_OBJECTS:tessadox_engine>)
target_compile_options(tessadox_module PRIVATE ${wasm_code_flags})
target_include_directories(tessadox_module PRIVATE include ${generated_include})
target_link_libraries(tessadox_module PRIVATE PNG::PNG)
set_target_properties(tessadox_module PROPERTIES SUFFIX .js LINKER_LANGUAGE CXX)
# 64-bit integers cross as BigInts (WASM_BIGINT). The module is built
# without threads: a draw runs on the worker that calls it.
target_link_options(tessadox_module PRIVATE ${wasm_code_flags}
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=create_tessadox_module
  -sENVIRONMENT=web,worker -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0
  -sWASM_BIGINT=1 -sEXPORTED_FUNCTIONS=${exported} -sEXPORTED_RUNTIME_METHODS=UTF8ToString)

# The checks of the step's WebAssembly code against the portable code
# (web/wasm/step_test.cpp), a program for Node that scripts/test-web runs
# (its wasm inside the script: Node 20 cannot fetch a file beside it).
add_executable(wasm_step_test web/wasm/step_test.cpp)
target_compile_options(wasm_step_test PRIVATE ${wasm_code_flags}
  "SHELL:-include ${PROJECT_SOURCE_DIR}/web/wasm/compat.hpp")
target_include_directories(wasm_step_test PRIVATE include ${generated_include} lib)
set_target_properties(wasm_step_test PROPERTIES SUFFIX .js)
target_link_options(wasm_step_test PRIVATE ${wasm_code_flags} -sENVIRONMENT=node -sEXIT_RUNTIME=1
  -sSINGLE_FILE=1)
