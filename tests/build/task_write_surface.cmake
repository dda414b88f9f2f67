# A task's state, give-up mark and every write into the task store belong to
# TaskLifecycle's steps: a role that writes them past the steps must not
# compile. The probe builds with the program as a role may write it; each
# planted write is compiled alone and must fail on the step's key.
add_library(task_write_probe OBJECT ${CMAKE_CURRENT_LIST_DIR}/task_write_probe.cpp)
target_link_libraries(task_write_probe PRIVATE kavelin)
foreach(plant local_state:1 local_state_braces:2 given_up:3 partial_update:4 whole_record:5 user_action_answer:6)
  string(REPLACE ":" ";" plant "${plant}")
  list(GET plant 0 name)
  list(GET plant 1 number)
  add_test(NAME build.task_write_planted_${name}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -DPLANT=${number}
            "-I$<JOIN:$<FILTER:$<TARGET_PROPERTY:task_write_probe,INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include$>,;-I>"
            "$<$<BOOL:$<TARGET_PROPERTY:task_write_probe,COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:task_write_probe,COMPILE_DEFINITIONS>,;-D>>"
            ${CMAKE_CURRENT_LIST_DIR}/task_write_probe.cpp
    COMMAND_EXPAND_LISTS)
  # The compiler (g++ or clang) names the key it could not make, or the
  # write it found no door for; any other failure (a missing header) fails
  # the test.
  set_tests_properties(build.task_write_planted_${name} PROPERTIES LABELS build ENVIRONMENT LC_ALL=C
    PASS_REGULAR_EXPRESSION "TaskStepKey::TaskStepKey\\(\\)[^ ]* is private|no matching function for call to [^ ]*VardoCoreManager::updateInfo\\(ResumeInfo&\\)|private constructor of class [^ ]*TaskStepKey|too few arguments to function call, expected 2, have 1")
endforeach()
