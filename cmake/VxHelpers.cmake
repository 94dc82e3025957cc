# vx_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable registered with CTest. Tests run headless on Qt's offscreen
# platform, at a fixed screen resolution, with the fixtures folder at hand.
function(vx_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vx_test_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VX_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;VX_SCREEN_DPI=96;FONTCONFIG_FILE=${PROJECT_BINARY_DIR}/fonts/fonts.conf"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vx_embed_text(TARGET target FILE path SYMBOL name)
# Compiles a text file into the target as `extern const char* const name;`, so the
# program's window definitions travel inside the executable.
function(vx_embed_text)
  cmake_parse_arguments(E "" "TARGET;FILE;SYMBOL" "" ${ARGN})
  set(in ${CMAKE_CURRENT_SOURCE_DIR}/${E_FILE})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${E_SYMBOL}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DSYMBOL=${E_SYMBOL}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()

# vx_add_library(NAME name DEPS ...)
# One static library from every .cpp in the folder (an interface target while the folder
# has none yet, so dependants link regardless).
function(vx_add_library)
  cmake_parse_arguments(L "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${L_NAME} STATIC ${sources})
    target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS})
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS})
  endif()
endfunction()

# vx_add_test_folder(NAME name LIBS ... [LABELS ...])
# One test executable from every .cpp in the folder (tests and their helpers), when there
# is any *Test.cpp.
function(vx_add_test_folder)
  cmake_parse_arguments(F "" "NAME" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(tests)
    vx_add_test(NAME ${F_NAME} SOURCES ${sources} LIBS ${F_LIBS} LABELS ${F_LABELS})
  endif()
endfunction()
