# The workload both profile-guided builds train on (cmake/pgo-train.cmake,
# cmake/wasm-pgo-train.cmake), in a cmake -P script:
#   varnock_pgo_workload(TRAINER SESSION_FILE)
# runs the instrumented TRAINER on it; SESSION_FILE is written for the protocol part.

function(varnock_pgo_train trainer)
  execute_process(COMMAND "${trainer}" ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "profile training: '${trainer} ${ARGN}' failed (${status})")
  endif()
endfunction()

# Fixed-depth searches and perft, the two workloads that speed is measured on,
# and a few timed searches so that the clock's paths count as hot too.
function(varnock_pgo_workload trainer session)
  varnock_pgo_train("${trainer}" bench 8)
  varnock_pgo_train("${trainer}" perft 5)
  varnock_pgo_train("${trainer}" perft 4 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")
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
  execute_process(COMMAND "${trainer}" INPUT_FILE "${session}" RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "profile training: the protocol session failed (${status})")
  endif()
endfunction()
