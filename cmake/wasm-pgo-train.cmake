# Run at build time (cmake -P) by the WebAssembly build: runs the instrumented
# native trainer on the profile-guided builds' workload and merges its raw
# profiles into one the WebAssembly compiler reads. Variables:
#   TRAINER   the instrumented engine
#   PROFDATA  llvm-profdata, of the same LLVM as the compilers
#   PROFILE   the merged profile to write
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/pgo-workload.cmake)

get_filename_component(dir "${PROFILE}" DIRECTORY)
set(raw "${dir}/raw")
# Counts from an earlier run would be merged into this one's.
file(REMOVE_RECURSE "${raw}")
file(MAKE_DIRECTORY "${raw}")
# One file a process (%p); the trainer's children inherit the setting.
set(ENV{LLVM_PROFILE_FILE} "${raw}/train-%p.profraw")
varnock_pgo_workload("${TRAINER}" "${dir}/training-session.txt")
file(GLOB profiles "${raw}/*.profraw")
execute_process(COMMAND "${PROFDATA}" merge -o "${PROFILE}" ${profiles} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "profile training: '${PROFDATA} merge' failed (${status})")
endif()
