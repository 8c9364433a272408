# The reader's and writer's figures (run by hand, never in CI): against FFmpeg's demuxer and
# raw O_DIRECT transfers of the same files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(AVI_BENCH_AVFORMAT REQUIRED IMPORTED_TARGET libavformat)
add_executable(avi_bench bench/avi_bench.cpp)
target_include_directories(avi_bench PRIVATE ${PROJECT_SOURCE_DIR}/driver/include ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(avi_bench PRIVATE engine engine_board_stubs benchmark::benchmark PkgConfig::AVI_BENCH_AVFORMAT)

# The full copy against raw O_DIRECT reading plus writing of the same bytes (by hand).
add_executable(copy_bench bench/copy_bench.cpp)
target_include_directories(copy_bench PRIVATE ${PROJECT_SOURCE_DIR}/driver/include ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(copy_bench PRIVATE engine engine_board_stubs win32_testsupport)

# The reference copy of an hour of the timeline against raw O_DIRECT reading of its source frames
# (by hand).
add_executable(refcopy_bench bench/refcopy_bench.cpp)
target_include_directories(refcopy_bench PRIVATE ${PROJECT_SOURCE_DIR}/driver/include ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(refcopy_bench PRIVATE engine engine_board_stubs win32_testsupport)
