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

include(${CMAKE_CURRENT_LIST_DIR}/pgo-workload.cmake)
get_filename_component(session "${STAMP}" DIRECTORY)
varnock_pgo_workload("${TRAINER}" "${session}/training-session.txt")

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
