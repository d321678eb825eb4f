# wxWidgets 3.2, base and xml libraries only, as an imported target qv::wx.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS xml base)
add_library(qv_wx INTERFACE)
add_library(qv::wx ALIAS qv_wx)
target_include_directories(qv_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(qv_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(qv_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(qv_wx INTERFACE ${wxWidgets_LIBRARIES})
