# `cmake --install build [--prefix DIR]`: the three programs in bin/, the content in
# share/crewfall/content (found from the programs' own folder), the room server's sample config in
# etc/crewfall/ and its systemd unit in lib/systemd/system/.
install(TARGETS crewfall crewfall-server crewfall-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/content/" DESTINATION "${CMAKE_INSTALL_DATADIR}/crewfall/content"
        PATTERN tools EXCLUDE)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/crewfall-server.toml"
        DESTINATION "${CMAKE_INSTALL_SYSCONFDIR}/crewfall")
# The unit names the installed programs and config by absolute path, so it is written at install
# time, for the prefix the install goes to (--prefix may differ from the configured one).
install(CODE "
  set(CREWFALL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(CREWFALL_SYSCONFDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/crewfall-server.service.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/crewfall-server.service\" @ONLY)
")
install(FILES "${PROJECT_BINARY_DIR}/packaging/crewfall-server.service" DESTINATION lib/systemd/system)
