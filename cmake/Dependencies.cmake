# The Debian packages the project builds on (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
if(CREWFALL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CREWFALL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# glm is header-only; Debian ships its CMake config.
find_package(glm REQUIRED)
