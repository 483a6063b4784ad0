# Included by CMakeLists.txt in the WebAssembly build: its profile, taken from a
# native build. Emscripten has no profile runtime, so the trainer is the same
# sources built for 32-bit x86 by the host's Clang, of the version of
# Emscripten's own (a profile is read by the version that wrote it). As on
# wasm32, long and pointers are 32 bits there and std::uint64_t is unsigned
# long long: every function has the same name in both, which the profile
# matches. Without such a Clang (or with VARNOCK_PGO off) the build has no
# profile. Sets VARNOCK_USE_WASM_PGO and, when on, adds the profile to
# VARNOCK_WASM_COMPILE_FLAGS.

set(VARNOCK_USE_WASM_PGO OFF)
if(VARNOCK_PGO AND CMAKE_BUILD_TYPE STREQUAL "Release")
  set(VARNOCK_WASM_PGO_DIR ${CMAKE_CURRENT_BINARY_DIR}/wasm-pgo)
  string(REGEX MATCH "^[0-9]+" VARNOCK_CLANG_MAJOR "${CMAKE_CXX_COMPILER_VERSION}")
  find_program(VARNOCK_HOST_CLANG NAMES clang++-${VARNOCK_CLANG_MAJOR} clang++)
  find_program(VARNOCK_LLVM_PROFDATA NAMES llvm-profdata-${VARNOCK_CLANG_MAJOR} llvm-profdata)
  set(VARNOCK_WASM_PGO_MISSING "")
  if(NOT VARNOCK_HOST_CLANG OR NOT VARNOCK_LLVM_PROFDATA)
    set(VARNOCK_WASM_PGO_MISSING "no clang++-${VARNOCK_CLANG_MAJOR} and llvm-profdata-${VARNOCK_CLANG_MAJOR}")
  else()
    execute_process(COMMAND ${VARNOCK_HOST_CLANG} --version OUTPUT_VARIABLE VARNOCK_HOST_CLANG_VERSION
                    ERROR_QUIET)
    if(NOT VARNOCK_HOST_CLANG_VERSION MATCHES "clang version ${CMAKE_CXX_COMPILER_VERSION}[ \n]")
      set(VARNOCK_WASM_PGO_MISSING "${VARNOCK_HOST_CLANG} is not Clang ${CMAKE_CXX_COMPILER_VERSION}, Emscripten's")
    else()
      # The trainer needs the 32-bit C++ library (g++-multilib) and Clang's profile runtime.
      file(WRITE ${VARNOCK_WASM_PGO_DIR}/probe.cpp "#include <thread>\nint main() { return 0; }\n")
      execute_process(COMMAND ${VARNOCK_HOST_CLANG} -m32 -pthread -fprofile-instr-generate
                              ${VARNOCK_WASM_PGO_DIR}/probe.cpp -o ${VARNOCK_WASM_PGO_DIR}/probe
                      RESULT_VARIABLE VARNOCK_PROBE_STATUS OUTPUT_QUIET ERROR_QUIET)
      if(NOT VARNOCK_PROBE_STATUS EQUAL 0)
        set(VARNOCK_WASM_PGO_MISSING "${VARNOCK_HOST_CLANG} builds no 32-bit program with profiling (g++-multilib)")
      endif()
    endif()
  endif()
  if(VARNOCK_WASM_PGO_MISSING STREQUAL "")
    set(VARNOCK_USE_WASM_PGO ON)
  else()
    message(STATUS "Varnock: the WebAssembly build has no profile: ${VARNOCK_WASM_PGO_MISSING}")
  endif()
endif()
message(STATUS "Varnock: WebAssembly link-time optimisation ${VARNOCK_USE_LTO}, profile ${VARNOCK_USE_WASM_PGO}")

if(VARNOCK_USE_WASM_PGO)
  include(ExternalProject)
  set(VARNOCK_WASM_TRAINER ${VARNOCK_WASM_PGO_DIR}/build/varnock)
  # Rebuilt (and so retrained) whenever a source changes; its own build decides.
  ExternalProject_Add(varnock_wasm_trainer
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    PREFIX ${VARNOCK_WASM_PGO_DIR}
    BINARY_DIR ${VARNOCK_WASM_PGO_DIR}/build
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/cmake/linux-i686.cmake
               -DCMAKE_CXX_COMPILER=${VARNOCK_HOST_CLANG} -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF
               -DVARNOCK_PORTABLE=ON -DVARNOCK_LTO=OFF -DVARNOCK_PGO=OFF
               "-DCMAKE_CXX_FLAGS=-m32 -fprofile-instr-generate"
               "-DCMAKE_EXE_LINKER_FLAGS=-m32 -fprofile-instr-generate"
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target varnock
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VARNOCK_WASM_TRAINER}
    INSTALL_COMMAND "")
  set(VARNOCK_WASM_PROFILE ${VARNOCK_WASM_PGO_DIR}/varnock.profdata)
  add_custom_command(
    OUTPUT ${VARNOCK_WASM_PROFILE}
    COMMAND ${CMAKE_COMMAND} -DTRAINER=${VARNOCK_WASM_TRAINER} -DPROFDATA=${VARNOCK_LLVM_PROFDATA}
            -DPROFILE=${VARNOCK_WASM_PROFILE} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/wasm-pgo-train.cmake
    DEPENDS varnock_wasm_trainer ${VARNOCK_WASM_TRAINER} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/wasm-pgo-train.cmake
            ${CMAKE_CURRENT_SOURCE_DIR}/cmake/pgo-workload.cmake
    WORKING_DIRECTORY ${VARNOCK_WASM_PGO_DIR}
    COMMENT "Training the WebAssembly build's profile on a native 32-bit build"
    VERBATIM)
  add_custom_target(varnock_wasm_profile DEPENDS ${VARNOCK_WASM_PROFILE})
  add_dependencies(varnock_core varnock_wasm_profile)
  set_source_files_properties(${VARNOCK_SOURCES} src/main.cpp src/protocol/web.cpp
                              PROPERTIES OBJECT_DEPENDS ${VARNOCK_WASM_PROFILE})
  # Sources the training never reaches (web.cpp) and functions that differ
  # between the builds (#if __EMSCRIPTEN__) are compiled as without a profile.
  list(APPEND VARNOCK_WASM_COMPILE_FLAGS -fprofile-instr-use=${VARNOCK_WASM_PROFILE}
       -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date)
  list(APPEND VARNOCK_BUILD_NOTES "profile-guided")
endif()
