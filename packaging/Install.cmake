# What `cmake --install` lays out, and the Debian packages that `make deb` makes of it with CPack.
# Any prefix works, also one moved after installing: the programs find their files from their
# own location (platform/core/ShippedFiles.h).
#   bin/lumitrove, bin/lumitrove-server
#   share/lumitrove/assets/...        the art and assets/catalogue.json (app and server)
#   share/lumitrove/settings.json     the default settings
#   share/applications/lumitrove.desktop, share/icons/hicolor/{256x256,scalable}/apps/lumitrove.*
#   share/man/man{1,8}/, share/doc/<package>/{copyright,changelog.gz}
#   the server's system files: lib/systemd/system/lumitrove-server.service,
#   lib/sysusers.d/lumitrove-server.conf, lib/tmpfiles.d/lumitrove-server.conf and
#   etc/lumitrove/settings.json under the prefix; under the prefix /usr (the packages) they go
#   where Debian keeps them: /lib/systemd/system, /usr/lib/{sysusers,tmpfiles}.d and /etc/lumitrove.
#   share/metainfo/com.lumitrove.tiara.metainfo.xml   the app's AppStream entry
#   share/lumitrove/site/...          the browser app (after `make web`; LUMI_WEB_SITE)
#   share/doc/lumitrove-web/examples/nginx/lumitrove.conf   nginx in front of both
# Four components, one package each: app (lumitrove), server (lumitrove-server), data
# (lumitrove-data, the files both read, so that neither package owns the other's files) and
# web (lumitrove-web, the browser app; `make web` first).
set(lumi_pkg ${LUMI_ROOT}/packaging)
set(lumi_pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${lumi_pkg_out})

install(TARGETS lumitrove RUNTIME DESTINATION bin COMPONENT app)
install(FILES ${lumi_pkg}/lumitrove.desktop DESTINATION share/applications COMPONENT app)
install(FILES ${lumi_pkg}/lumitrove.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT app)
install(FILES ${lumi_pkg}/com.lumitrove.tiara.metainfo.xml DESTINATION share/metainfo COMPONENT app)
# The bitmap icon is drawn from the SVG one by the build (menus that do not scale SVG use it).
# In the sanitizer builds the tool is instrumented too; what SDL keeps until exit is no finding.
add_custom_command(OUTPUT ${lumi_pkg_out}/lumitrove.png
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:svg_preview> ${lumi_pkg_out}/lumitrove.png 256 256 ${lumi_pkg}/lumitrove.svg
  DEPENDS svg_preview ${lumi_pkg}/lumitrove.svg
  COMMENT "Drawing the 256-pixel icon")
add_custom_target(lumi_icon ALL DEPENDS ${lumi_pkg_out}/lumitrove.png)
install(FILES ${lumi_pkg_out}/lumitrove.png DESTINATION share/icons/hicolor/256x256/apps COMPONENT app)

# Manual pages and the changelog ship compressed, as Debian has them (gzip -9n: no time stamp).
set(lumi_gz)
foreach(f lumitrove.1 lumitrove-server.8 changelog)
  add_custom_command(OUTPUT ${lumi_pkg_out}/${f}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${lumi_pkg}/${f} ${lumi_pkg_out}/${f}
    COMMAND gzip -9nf ${lumi_pkg_out}/${f}
    DEPENDS ${lumi_pkg}/${f} VERBATIM)
  list(APPEND lumi_gz ${lumi_pkg_out}/${f}.gz)
endforeach()
add_custom_target(lumi_docs ALL DEPENDS ${lumi_gz})
install(FILES ${lumi_pkg_out}/lumitrove.1.gz DESTINATION share/man/man1 COMPONENT app)
# The browser app, as `make web` lays it out (scripts/web/package.sh), with its notices. It is
# looked for when installing, so a browser build made after configuring is what ships.
set(LUMI_WEB_SITE ${LUMI_ROOT}/build-web/site CACHE PATH "the browser app's site folder that lumitrove-web ships")
install(CODE "set(lumi_site \"${LUMI_WEB_SITE}\")" COMPONENT web)
install(CODE [[
  if(NOT EXISTS ${lumi_site}/index.html)
    message(FATAL_ERROR "no browser app in ${lumi_site}: run `make web` first (or set LUMI_WEB_SITE)")
  endif()
  file(INSTALL ${lumi_site}/ DESTINATION ${CMAKE_INSTALL_PREFIX}/share/lumitrove/site)
]] COMPONENT web)
install(FILES ${LUMI_ROOT}/deploy/nginx/lumitrove.conf DESTINATION share/doc/lumitrove-web/examples/nginx COMPONENT web)
foreach(c app:lumitrove server:lumitrove-server data:lumitrove-data web:lumitrove-web)
  string(REPLACE ":" ";" c ${c})
  list(GET c 0 component)
  list(GET c 1 package)
  if((component STREQUAL server AND NOT TARGET lumitrove-server))
    continue()
  endif()
  install(FILES ${lumi_pkg}/copyright ${lumi_pkg_out}/changelog.gz DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

install(DIRECTORY ${LUMI_ROOT}/assets/ DESTINATION share/lumitrove/assets COMPONENT data
  PATTERN examples EXCLUDE)
install(FILES ${LUMI_ROOT}/config/settings.json DESTINATION share/lumitrove COMPONENT data)

if(TARGET lumitrove-server)
  install(TARGETS lumitrove-server RUNTIME DESTINATION bin COMPONENT server)
  install(FILES ${lumi_pkg_out}/lumitrove-server.8.gz DESTINATION share/man/man8 COMPONENT server)
  # The service's settings: the shared ones, listening on loopback behind nginx
  # (deploy/nginx/lumitrove.conf), which is trusted to say who the client is.
  # Edited as text, so that the operator's copy reads like config/settings.json.
  file(READ ${LUMI_ROOT}/config/settings.json lumi_settings)
  foreach(edit "\"listen\": \"[^\"]*\"=\"listen\": \"127.0.0.1:8765\""
               "\"trustedProxies\": \\[[^]]*\\]=\"trustedProxies\": [\"127.0.0.1\"]"
               "\"db\": \"[^\"]*\"=\"db\": \"sqlite:/var/lib/lumitrove/gallery.db\"")
    string(FIND "${edit}" "=" at REVERSE)
    string(SUBSTRING "${edit}" 0 ${at} from)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${edit}" ${at} -1 to)
    if(NOT lumi_settings MATCHES "${from}")
      message(FATAL_ERROR "config/settings.json has no ${from}: update packaging/Install.cmake")
    endif()
    string(REGEX REPLACE "${from}" "${to}" lumi_settings "${lumi_settings}")
  endforeach()
  file(WRITE ${lumi_pkg_out}/etc/lumitrove/settings.json "${lumi_settings}")
  set_property(DIRECTORY ${LUMI_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMI_ROOT}/config/settings.json)
  # Where the system files go is known only when installing (`cmake --install --prefix`).
  install(CODE "set(lumi_pkg \"${lumi_pkg}\")\nset(lumi_pkg_out \"${lumi_pkg_out}\")\nset(lumi_unit \"${LUMI_ROOT}/deploy/systemd/lumitrove-server.service\")"
    COMPONENT server)
  install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(lumi_etc /etc)
      set(lumi_lib /lib)
    else()
      set(lumi_etc ${CMAKE_INSTALL_PREFIX}/etc)
      set(lumi_lib ${CMAKE_INSTALL_PREFIX}/lib)
    endif()
    # The unit names the server where this install puts it: edited where it was installed.
    file(INSTALL ${lumi_unit} DESTINATION ${lumi_lib}/systemd/system)
    set(unit_file "$ENV{DESTDIR}${lumi_lib}/systemd/system/lumitrove-server.service")
    file(READ ${unit_file} unit)
    if(NOT unit MATCHES "ExecStart=/usr/local/bin/lumitrove-server ")
      message(FATAL_ERROR "${lumi_unit} no longer starts /usr/local/bin/lumitrove-server: update packaging/Install.cmake")
    endif()
    string(REPLACE "/usr/local/bin/lumitrove-server" "${CMAKE_INSTALL_PREFIX}/bin/lumitrove-server" unit "${unit}")
    file(WRITE ${unit_file} "${unit}")
    file(INSTALL ${lumi_pkg}/lumitrove-server.sysusers DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/sysusers.d
      RENAME lumitrove-server.conf)
    file(INSTALL ${lumi_pkg}/lumitrove-server.tmpfiles DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/tmpfiles.d
      RENAME lumitrove-server.conf)
    file(INSTALL ${lumi_pkg_out}/etc/lumitrove/settings.json DESTINATION ${lumi_etc}/lumitrove)
  ]] COMPONENT server)
endif()

set(CPACK_PACKAGE_NAME lumitrove)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Lumitrove)
set(CPACK_PACKAGE_CONTACT "Lumitrove maintainers <maintainers@lumitrove.example>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# The server's files under /etc and /lib are placed by absolute path below the staging root.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app data)
if(TARGET lumitrove-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
list(APPEND CPACK_COMPONENTS_ALL web)
set(CPACK_COMPONENT_APP_DEPENDS data)
set(CPACK_COMPONENT_SERVER_DEPENDS data)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://lumitrove.example/)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_APP_PACKAGE_NAME lumitrove)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION graphics)
# The fonts are read from their Debian paths (platform/FontChain.cpp).
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-droid-fallback")
set(CPACK_DEBIAN_APP_DESCRIPTION "tiara designer with a shared gallery
Lumitrove lays jewels on a tiara, saves the designs and shares them in an
online gallery served by lumitrove-server.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lumitrove-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# Its maintainer scripts make the system user with systemd-sysusers and manage the unit.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "systemd")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${lumi_pkg}/server/postinst ${lumi_pkg}/server/prerm ${lumi_pkg}/server/postrm ${lumi_pkg}/server/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "data server of the Lumitrove gallery
lumitrove-server keeps the gallery of shared tiara designs in SQLite or
PostgreSQL and runs as the systemd service lumitrove-server, as the system
user lumitrove, behind a reverse proxy such as nginx.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME lumitrove-data)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "art, parts catalogue and default settings of Lumitrove
The pictures of the tiara bases, jewels and backgrounds, the catalogue of
parts and the default settings, read by lumitrove and lumitrove-server.")
set(CPACK_DEBIAN_WEB_PACKAGE_NAME lumitrove-web)
set(CPACK_DEBIAN_WEB_PACKAGE_SECTION web)
set(CPACK_DEBIAN_WEB_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_WEB_PACKAGE_SUGGESTS "lumitrove-server, nginx")
set(CPACK_DEBIAN_WEB_DESCRIPTION "Lumitrove tiara designer for web browsers
The tiara designer compiled to WebAssembly, with its page, service worker,
icons and the notices of the libraries and fonts built into it, in
/usr/share/lumitrove/site for a web server such as nginx to serve beside
lumitrove-server. An nginx site file is in the examples.")
include(CPack)
