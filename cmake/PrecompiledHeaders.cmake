# Precompiled headers: the standard and wxWidgets headers that nearly every file includes are
# parsed once per build, not once per file. The program and the fuzz targets share the library's
# set; the test programs share that of the test helpers, which adds GoogleTest. Building with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON shows a file that does not include what it uses.
set(QV_PRECOMPILED_HEADERS
    <algorithm> <cstdint> <cstring> <functional> <memory> <string> <string_view> <vector>
    <wx/arrstr.h> <wx/datetime.h> <wx/filename.h> <wx/log.h> <wx/string.h> <wx/translation.h>)
set(QV_TEST_PRECOMPILED_HEADERS ${QV_PRECOMPILED_HEADERS} <filesystem> <gtest/gtest.h>)

# GCC 12 does not carry a header's "#pragma GCC diagnostic" into a precompiled header, so the
# optimizer warnings that libstdc++ switches off around its own string copies come back, on
# correct code. A build without precompiled headers keeps them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    add_compile_options(-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()
