# What `cmake --install` puts in place besides the programs (each program's
# folder installs its own target): the desktop entry and its icon in the
# hicolor sizes, where desktop menus look for them. The pictures, the country
# list and the settings are compiled into the programs.
set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop}/tunora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(side 16 24 32 48 64 128 256)
  install(FILES ${desktop}/icons/tunora-${side}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps RENAME tunora.png)
endforeach()
