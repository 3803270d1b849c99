# Helpers shared by every folder of the build.

# System code (everything outside platform/) sees the platform only through its Windows face,
# platform/include (<windows.h> and the headers beside it), so that it compiles as it would on
# Windows. It includes its own headers by their path from the repository root
# ("common/foundation/StringUtil.h") through QIVS_SOURCE_ROOT, a folder of links to every
# top-level folder but platform/. Tests also reach "platform/testing/..." through
# QIVS_TESTING_INCLUDE. The platform's own sources include from the repository itself.
set(QIVS_SOURCE_ROOT ${CMAKE_BINARY_DIR}/include/system)
set(QIVS_TESTING_INCLUDE ${CMAKE_BINARY_DIR}/include/testing)
set(QIVS_FACE_INCLUDE ${CMAKE_SOURCE_DIR}/platform/include)
file(MAKE_DIRECTORY ${QIVS_SOURCE_ROOT} ${QIVS_TESTING_INCLUDE}/platform)
file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
foreach(_folder ${_folders})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${_folder} AND NOT _folder MATCHES "^(platform|build.*|\\..*)$"
     AND NOT EXISTS ${CMAKE_SOURCE_DIR}/${_folder}/CMakeCache.txt)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${_folder} ${QIVS_SOURCE_ROOT}/${_folder} SYMBOLIC)
  endif()
endforeach()
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/testing ${QIVS_TESTING_INCLUDE}/platform/testing
  SYMBOLIC)

# Sources of a folder: every .cpp directly in it (tests live in tests/ and are not picked up).
function(qivs_folder_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# Gives a shared library the form of a Windows module: its Windows file name (name.dll), hidden
# visibility so that only the QIVS_EXPORT functions are visible, no undefined symbols, and the
# folder it is built into. Every module and test module goes through it.
# Loading a module resolves every symbol at once (RTLD_NOW, as Windows does), so the link keeps
# that cheap: the module's own calls bind inside it and relative relocations are packed.
function(qivs_quick_load target)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,-O1 -Wl,--hash-style=gnu
    -Wl,-z,pack-relative-relocs)
endfunction()
# A program names first among its libraries those that most symbol lookups of the process end
# in: the dynamic linker looks every symbol up through the program's libraries in that order
# (some 6,000 at start and module loads). Most are the C++ and C run-time's, then the platform's
# (the modules' Windows calls) and jsoncpp's; the maths and unwinder libraries are asked little.
# Not with the sanitizers, whose run-time must come first, and only where GCC links its own
# run-time.
function(qivs_runtime_first target)
  if(NOT QIVS_SANITIZE AND NOT QIVS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE -Wl,--push-state,--no-as-needed -l:libstdc++.so.6
      -l:libc.so.6 $<TARGET_FILE:platform> ${JSONCPP_LINK_LIBRARIES} -l:libm.so.6
      -l:libgcc_s.so.1 -Wl,--pop-state)
  endif()
endfunction()
# The reserved room in which the platform lays out the PE-form view of a module's import slots
# (ImageDirectoryEntryToData, index 1): every module has it, and a test program that reads its
# own imports.
set(QIVS_IMPORT_VIEW_SOURCE ${CMAKE_CURRENT_LIST_DIR}/ImportView.c)
function(qivs_import_view target)
  target_sources(${target} PRIVATE ${QIVS_IMPORT_VIEW_SOURCE})
endfunction()
function(qivs_windows_module target filename dir)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${filename}
    SUFFIX ".dll"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  qivs_quick_load(${target})
  qivs_import_view(${target})
endfunction()

# The resources of a module (dialog templates, manifests) from their readable source, by
# tools/resbuild: a PE resource directory in the section ".qivs_rsrc", whose data entries the
# tool makes count from the module's base once the link has placed the section.
function(qivs_module_resources target source)
  get_filename_component(_source ${source} ABSOLUTE)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc.c)
  add_custom_command(OUTPUT ${_out}
    COMMAND resbuild compile ${_source} ${_out}
    DEPENDS resbuild ${_source}
    COMMENT "Laying out the resources of ${target}")
  target_sources(${target} PRIVATE ${_out})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND resbuild patch $<TARGET_FILE:${target}>)
endfunction()

# The version resource of a module: its version strings as "name=value" lines in the ELF
# section ".qivs_version", which the platform's GetFileVersionInfoW reads. The fixed file
# information takes its numbers from FIXED (else the version) and its system from OS (hex; else
# 32-bit Windows on NT).
set(QIVS_FILE_VERSION "1.0.0.1" CACHE STRING "The file version the package's modules carry")
# The spooler reads a printer driver's interface version from the minor word of the fixed file
# version: 3 for the user- and kernel-mode drivers of NT systems.
set(QIVS_FIXED_FILE_VERSION "0.3.0.1" CACHE STRING
  "The fixed file version the package's modules carry (minor word: driver interface version)")
function(qivs_module_version target filename version)
  cmake_parse_arguments(ARG "" "FIXED;OS" "" ${ARGN})
  if(NOT ARG_FIXED)
    set(ARG_FIXED ${version})
  endif()
  if(NOT ARG_OS)
    set(ARG_OS 00040004)
  endif()
  set(_src ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.c)
  file(CONFIGURE OUTPUT ${_src} CONTENT
    "__attribute__((section(\".qivs_version\"), used)) static const char qivs_version[] =\n    \"FileVersion=${version}\\nProductVersion=${version}\\nOriginalFilename=${filename}.dll\\nFixedFileVersion=${ARG_FIXED}\\nFixedProductVersion=${ARG_FIXED}\\nFileOS=${ARG_OS}\\n\";\n")
  target_sources(${target} PRIVATE ${_src})
endfunction()

# A deliverable module, built into the modules folder, with the package's file version (or
# VERSION).
set(QIVS_MODULE_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/ModuleExports.map)
function(qivs_add_module target filename)
  cmake_parse_arguments(ARG "" "VERSION" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  qivs_windows_module(${target} ${filename} ${CMAKE_BINARY_DIR}/modules)
  # Its C++ symbols stay local (the standard and boost headers would export their templates):
  # each exported one costs a lookup at every load. Their unique symbols kept the module mapped
  # after its last FreeLibrary; nodelete keeps it so.
  target_link_options(${target} PRIVATE -Wl,--version-script=${QIVS_MODULE_EXPORTS_MAP}
    -Wl,-z,nodelete)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QIVS_MODULE_EXPORTS_MAP})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${QIVS_FILE_VERSION})
  endif()
  qivs_module_version(${target} ${filename} ${ARG_VERSION} FIXED ${QIVS_FIXED_FILE_VERSION})
  target_include_directories(${target} PRIVATE ${QIVS_SOURCE_ROOT})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

# A test program of one module: every .cpp in dir, with GoogleTest's main and the
# per-test platform root fixture.
function(qivs_add_tests target dir)
  if(NOT QIVS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${target} ${_srcs})
  target_include_directories(${target} PRIVATE ${QIVS_SOURCE_ROOT})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} platform_testing GTest::gtest GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ${QIVS_TEST_PROPERTIES})
endfunction()
