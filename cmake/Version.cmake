# The project's version as a header every program includes ("engine/core/Version.h"): the game's
# main menu and each program's --version print the same text.
configure_file("${PROJECT_SOURCE_DIR}/engine/core/Version.h.in"
               "${PROJECT_BINARY_DIR}/generated/engine/core/Version.h" @ONLY)
add_library(crewfall_version INTERFACE)
target_include_directories(crewfall_version INTERFACE "${PROJECT_BINARY_DIR}/generated")
