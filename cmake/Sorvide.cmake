# Shared helpers for the subsystem folders.

# QScintilla ships no CMake package on Debian; make an imported target of it.
function(sorvide_find_qscintilla)
    find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
    find_path(QSCINTILLA_INCLUDE_DIR NAMES Qsci/qsciscintilla.h
              PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6 REQUIRED)
    add_library(QScintilla::QScintilla UNKNOWN IMPORTED GLOBAL)
    set_target_properties(QScintilla::QScintilla PROPERTIES
        IMPORTED_LOCATION ${QSCINTILLA_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${QSCINTILLA_INCLUDE_DIR}
        INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt.
macro(sorvide_add_child_folders)
    file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child ${_children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()

# sorvide_add_test(NAME SOURCES src... LIBS lib...)
# A Qt Test executable run offscreen by CTest, with a home and XDG folders of
# its own (cmake/RunIsolated.sh), so it never touches the user's files.
set(SORVIDE_RUN_ISOLATED ${CMAKE_CURRENT_LIST_DIR}/RunIsolated.sh)
function(sorvide_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${SORVIDE_RUN_ISOLATED} $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT ${T_TIMEOUT})
endfunction()

# sorvide_add_fuzz(NAME [NO_LEAK_CHECK] SOURCES src... LIBS lib...)
# With SORVIDE_LIBFUZZER the target links libFuzzer; otherwise it links a small
# driver that runs it over its seed corpus (corpus/NAME beside its sources) and
# a series of deterministic random inputs, and CTest runs it. NO_LEAK_CHECK is
# for code that keeps what it allocates until the process ends, as the
# interpreter does with its symbols and its cycles.
function(sorvide_add_fuzz name)
    cmake_parse_arguments(F "NO_LEAK_CHECK" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(SORVIDE_LIBFUZZER)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(${name} PRIVATE sorvide_fuzz_driver)
        add_test(NAME ${name} COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
        if(F_NO_LEAK_CHECK)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
        endif()
    endif()
endfunction()

# sorvide_add_bench(NAME SOURCES src... LIBS lib...): built, never run by CTest.
function(sorvide_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS})
endfunction()

# sorvide_add_core_library(NAME SOURCES src... [LINKS lib...])
# A subsystem's core: plain C++ on QtCore. It links Qt6::Core and other core
# libraries only, so it has no include path of a widget module, and
# sorvide_check_core_includes() refuses any include of a widget header.
function(sorvide_add_core_library name)
    cmake_parse_arguments(C "" "" "SOURCES;LINKS" ${ARGN})
    foreach(lib ${C_LINKS})
        if(NOT lib MATCHES "_core$")
            message(FATAL_ERROR "${name}: a core library links Qt6::Core and other core libraries only, not ${lib}")
        endif()
    endforeach()
    add_library(${name} STATIC ${C_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core ${C_LINKS})
    set_property(GLOBAL APPEND PROPERTY SORVIDE_CORE_TARGETS ${name})
endfunction()

# Fails the configuration when a source of a core library includes a header
# that is not a core header: one of another Qt module than QtCore, QScintilla,
# QCustomPlot, or one of our headers outside the core libraries. Call it once
# every library has been added.
function(sorvide_check_core_includes)
    get_property(cores GLOBAL PROPERTY SORVIDE_CORE_TARGETS)
    get_target_property(qtcore_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    set(core_headers)
    foreach(target ${cores})
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            get_filename_component(file ${source} NAME)
            list(APPEND core_headers ${file})
        endforeach()
    endforeach()
    foreach(target ${cores})
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            # Editing a core source configures again, so the check runs then too.
            set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                         ${dir}/${source})
            file(STRINGS ${dir}/${source} includes REGEX "^[ \t]*#[ \t]*include")
            foreach(line ${includes})
                if(line MATCHES "\"([^\"]+)\"")
                    get_filename_component(header ${CMAKE_MATCH_1} NAME)
                    if(NOT header IN_LIST core_headers)
                        message(FATAL_ERROR "${dir}/${source}: the core library ${target} includes \"${CMAKE_MATCH_1}\", which is not a core header")
                    endif()
                elseif(line MATCHES "<(Q[^>]*)>")
                    set(header ${CMAKE_MATCH_1})
                    set(found FALSE)
                    foreach(qtdir ${qtcore_dirs})
                        if(NOT qtdir MATCHES "QtCore$")
                            continue()
                        endif()
                        if(EXISTS ${qtdir}/${header} OR header MATCHES "^QtCore/")
                            set(found TRUE)
                        endif()
                    endforeach()
                    if(NOT found)
                        message(FATAL_ERROR "${dir}/${source}: the core library ${target} includes <${header}>, which is not a QtCore header")
                    endif()
                elseif(line MATCHES "<(Qsci/|qcustomplot)")
                    message(FATAL_ERROR "${dir}/${source}: the core library ${target} includes a widget header: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
