# Run at build time (cmake -P) by the profile-guided build: runs the
# instrumented engine on a short workload and hands its profile to the objects
# of the optimised build. Variables:
#   TRAINER          the instrumented engine
#   TRAINING_OBJECTS its object files, '|'-separated
#   FINAL_OBJECTS    the optimised build's object files, '|'-separated; each
#                    takes the profile of the training object of the same name
#   STAMP            touched when the profiles are in place
cmake_minimum_required(VERSION 3.16)

string(REPLACE "|" ";" training_objects "${TRAINING_OBJECTS}")
string(REPLACE "|" ";" final_objects "${FINAL_OBJECTS}")

# GCC names a profile after its object without the final extension.
function(profile_of object out)
  string(REGEX REPLACE "\\.[^./]*$" ".gcda" profile "${object}")
  set(${out} "${profile}" PARENT_SCOPE)
endfunction()

# Counts from an earlier trainer would be merged into this run's.
foreach(object IN LISTS training_objects)
  profile_of("${object}" profile)
  file(REMOVE "${profile}")
endforeach()

function(train)
  execute_process(COMMAND "${TRAINER}" ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "profile training: '${TRAINER} ${ARGN}' failed (${status})")
  endif()
endfunction()

# Fixed-depth searches and perft, the two workloads that speed is measured on,
# and a few timed searches so that the clock's paths count as hot too.
train(bench 8)
train(perft 5)
train(perft 4 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")
get_filename_component(session "${STAMP}" DIRECTORY)
set(session "${session}/training-session.txt")
file(WRITE "${session}" "uci
isready
position startpos moves e2e4 c7c5 g1f3 d7d6
go wtime 3000 btime 3000 winc 100 binc 100
position fen 8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1
go movetime 150
position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8
go movetime 150
")
# The input's end lets the last search finish; the protocol loop always ends with status 1.
execute_process(COMMAND "${TRAINER}" INPUT_FILE "${session}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "profile training: the protocol session failed (${status})")
endif()

foreach(object IN LISTS final_objects)
  get_filename_component(name "${object}" NAME)
  set(found "")
  foreach(candidate IN LISTS training_objects)
    get_filename_component(candidate_name "${candidate}" NAME)
    if(candidate_name STREQUAL name)
      set(found "${candidate}")
    endif()
  endforeach()
  if(found STREQUAL "")
    message(FATAL_ERROR "profile training: no training object for ${object}")
  endif()
  profile_of("${found}" from)
  profile_of("${object}" to)
  # A source that defines no function gets no profile, and needs none.
  if(NOT EXISTS "${from}")
    file(REMOVE "${to}")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${from}" "${to}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "profile training: cannot copy ${from} to ${to}")
  endif()
endforeach()
file(TOUCH "${STAMP}")
