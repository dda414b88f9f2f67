# The windows reach the transfer engine through TaskFront alone, the
# application core through TaskFront and EngineControl: tasks go in as
# NewTasks (born waiting or failed) through the core's add, which wakes the
# engine for them, and come out as TaskViews; the finished ones are the
# core's to take, and a window reads a page off its own thread. The probe
# builds as the core may write it; each planted reach past the fronts is
# compiled alone, with the include path and definitions of the core (qz-core)
# or of a window (qz-transfer), and must fail: the store's header is not on
# their path (nor EngineControl's on a window's), and the store's type is
# incomplete there. The site model has the store on its path, yet its add
# takes only NewTasks: a whole record in a state of its own finds no way in.
add_library(engine_front_probe OBJECT ${CMAKE_CURRENT_LIST_DIR}/engine_front_probe.cpp)
target_link_libraries(engine_front_probe PRIVATE qz-core qz-engine-control)
foreach(plant core:store_header:1 core:done_record:2 core:new_task_state:3 window:store_header:4
        window:store_call:5 window:engine_control:6 window:engine_stop:7
        window:seed_read:8 window:seed_forget:9 window:password_field:10 window:password_ticket:11
        window:password_keeper:12 site:done_record:13 window:task_add:14 window:take_done:15 window:page_read:16
        window:site_replace:17 window:site_edit_whole:18 window:seed_copy:19 core:seed_move:20)
  string(REPLACE ":" ";" plant "${plant}")
  list(GET plant 0 layer)
  list(GET plant 1 name)
  list(GET plant 2 number)
  if(layer STREQUAL "core")
    set(target qz-core)
  elseif(layer STREQUAL "site")
    set(target site-model)
  else()
    set(target qz-transfer)
  endif()
  add_test(NAME build.engine_front_planted_${layer}_${name}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -DPLANT=${number}
            "-I$<JOIN:$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include$>,;-I>"
            "$<$<BOOL:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,;-D>>"
            ${CMAKE_CURRENT_LIST_DIR}/engine_front_probe.cpp
    COMMAND_EXPAND_LISTS)
  # The compiler (g++ or clang) names the header it could not find, the
  # incomplete store, the constructor that is private or the step the
  # windows' front lacks; any other failure fails the test.
  set_tests_properties(build.engine_front_planted_${layer}_${name} PROPERTIES LABELS build ENVIRONMENT LC_ALL=C
    PASS_REGULAR_EXPRESSION "(kavelin/vardo-core-manager|engine-control)\\.h'?:? (No such file|file not found)|'class TaskFront' has no member named 'stop'|no member named 'stop' in 'TaskFront'|SessionSeed::value\\(\\) const' is private|'value' is a private member of 'SessionSeed'|SessionSeed::SessionSeed\\(\\)' is private|calling a private constructor of class 'SessionSeed'|'ResumeInfo done' has incomplete type|incomplete type '(struct |class )?(ResumeInfo|VardoCoreManager)'|NewTask::NewTask\\(\\)[^ ]* is private|calling a private constructor of class [^ ]*NewTask|cannot convert '<brace-enclosed initializer list>' to 'const std::vector<NewTask>&'|no viable conversion from 'ResumeInfo' to 'NewTask'|'class TaskFront' has no member named '(add|takeDone)'|no member named '(add|takeDone)' in 'TaskFront'|TaskFront::page\\([^)]*\\)' is private|'page' is a private member of 'TaskFront'")
endforeach()
# A site's password: the record the hub carries has no such field, the
# ticket standing for it shows no number, and the core's keeper does not
# read it out to a window. A site's record: a window neither stores one
# whole nor edits the stored one freely (it sets its own fields through the
# table), and a seed is copied from no record into another. Each plant
# passes for its own reason only.
foreach(reason
    "password_field|'struct SiteInfo' has no member named 'password'|no member named 'password' in 'SiteInfo'"
    "password_ticket|PasswordTicket::number\\(\\) const' is private|'number' is a private member of 'PasswordTicket'"
    "password_keeper|SitePasswords::ofSite\\([^)]*\\)' is private|'ofSite' is a private member of 'SitePasswords'"
    "site_replace|SiteInfoManager::setSiteInfo\\([^)]*\\)' is private|'setSiteInfo' is a private member of 'SiteInfoManager'"
    "site_edit_whole|SiteInfoManager::updateSiteInfo\\(.*\\)' is private|'updateSiteInfo' is a private member of 'SiteInfoManager'"
    "seed_copy|use of deleted function 'SessionSeed& SessionSeed::operator=\\(const SessionSeed&\\)'|overload resolution selected deleted operator '='")
  string(FIND "${reason}" "|" bar)
  string(SUBSTRING "${reason}" 0 ${bar} name)
  math(EXPR rest "${bar} + 1")
  string(SUBSTRING "${reason}" ${rest} -1 expression)
  set_tests_properties(build.engine_front_planted_window_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expression}")
endforeach()
# The core may not move a seed between records either: only the site table
# holds and changes one.
set_tests_properties(build.engine_front_planted_core_seed_move PROPERTIES PASS_REGULAR_EXPRESSION
  "SessionSeed& SessionSeed::operator=\\(SessionSeed&&\\)[^']*' is private|'operator=' is a private member of 'SessionSeed'")
