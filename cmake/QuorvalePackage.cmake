# Install rules and the two Debian packages, included by CMakeLists.txt after
# the targets. The tests of what is installed are in tests/CMakeLists.txt.
#
# Two components, which make package turns into two Debian packages. Under
# the prefix (/usr in the packages, /usr/local unless told otherwise):
#   find (quorvale-find), the batch program, needs no Qt:
#     lib/quorvale/quorvale-find, bin/quorvale-find -> ../lib/quorvale/quorvale-find
#     lib/quorvale/config.xml -> CONFIG_DIR/config.xml   read beside the programs
#     CONFIG_DIR/config.xml                              the settings
#     share/quorvale/sample/                             a small sample directory
#     share/man/man1/quorvale-find.1.gz, the shell completions
#   window (quorvale), depends on quorvale-find of the same version:
#     lib/quorvale/quorvale, bin/quorvale -> ../lib/quorvale/quorvale
#     share/applications/quorvale.desktop, share/metainfo/org.quorvale.quorvale.metainfo.xml,
#     share/icons/hicolor/*/apps/quorvale.*, share/man/man1/quorvale.1.gz
# Each has share/doc/PACKAGE/ with README.md.gz, copyright and changelog.gz
# (made from NEWS.md). The lintian overrides of quorvale-find go into its
# package only, not into a plain cmake --install.
# CONFIG_DIR is SYSCONFDIR/quorvale: /etc/quorvale for the prefix /usr (a
# dpkg conffile, so that edits survive upgrades), PREFIX/etc/quorvale for
# another prefix, CMAKE_INSTALL_SYSCONFDIR/quorvale when that is absolute.
# The settings installed there name the sample by absolute path.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/QuorvaleInstall.cmake)

set(QUORVALE_SAMPLE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/quorvale/sample)
set(QUORVALE_PACKAGE_SAMPLE_RECORDS 3000)
set(QUORVALE_PACKAGE_SAMPLE ${CMAKE_BINARY_DIR}/package-sample)
# The project has no address of its own: the person who builds the packages
# maintains them, named as Debian's tools name them (DEBFULLNAME and
# DEBEMAIL), else as git does, else as the login on this machine.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(quorvale_builder "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  execute_process(COMMAND git config user.name OUTPUT_VARIABLE quorvale_git_name
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git config user.email OUTPUT_VARIABLE quorvale_git_email
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(quorvale_git_name AND quorvale_git_email)
    set(quorvale_builder "${quorvale_git_name} <${quorvale_git_email}>")
  else()
    cmake_host_system_information(RESULT quorvale_host QUERY FQDN)
    set(quorvale_builder "$ENV{USER} <$ENV{USER}@${quorvale_host}>")
  endif()
endif()
set(QUORVALE_PACKAGE_MAINTAINER "${quorvale_builder}"
    CACHE STRING "The Maintainer field of the Debian packages and the changelog's signature")

# Each program: its component and its package.
set(quorvale_component_of_quorvale-find find)
set(quorvale_component_of_quorvale window)
set(quorvale_package_of_find quorvale-find)
set(quorvale_package_of_window quorvale)

install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/QuorvaleInstall.cmake\")" ALL_COMPONENTS)

# The manual pages and README gzipped as installed; the changelog from NEWS.md.
# The folder is made here: Ninja makes an output's folder, make does not.
set(quorvale_doc_build ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${quorvale_doc_build})
add_custom_command(OUTPUT ${quorvale_doc_build}/changelog.gz
  COMMAND ${PROJECT_SOURCE_DIR}/tools/make-changelog ${PROJECT_SOURCE_DIR}/NEWS.md quorvale
          ${PROJECT_VERSION} ${QUORVALE_PACKAGE_MAINTAINER} ${quorvale_doc_build}/changelog.gz
  DEPENDS NEWS.md tools/make-changelog
  COMMENT "Writing the changelog from NEWS.md"
  VERBATIM)
add_custom_command(OUTPUT ${quorvale_doc_build}/README.md.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/README.md > ${quorvale_doc_build}/README.md.gz
  DEPENDS README.md
  VERBATIM)
set(quorvale_docs ${quorvale_doc_build}/changelog.gz ${quorvale_doc_build}/README.md.gz)

set(quorvale_components "")
foreach(program quorvale-find quorvale)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(component ${quorvale_component_of_${program}})
  set(package ${quorvale_package_of_${component}})
  list(APPEND quorvale_components ${component})
  install(TARGETS ${program} RUNTIME DESTINATION lib/quorvale COMPONENT ${component})
  install(CODE "quorvale_install_program_links(\"${program}\")" COMPONENT ${component})
  install(CODE "quorvale_strip_comment(\"${program}\" \"${CMAKE_OBJCOPY}\")" COMPONENT ${component})

  set(page ${quorvale_doc_build}/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/${program}.1 > ${page}
    DEPENDS man/${program}.1
    VERBATIM)
  list(APPEND quorvale_docs ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})

  install(FILES ${quorvale_doc_build}/README.md.gz resources/copyright ${quorvale_doc_build}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
add_custom_target(package_docs ALL DEPENDS ${quorvale_docs})

if(TARGET quorvale-sample)
  set(sample_files town.txt street.txt subscriber.txt config.xml sample-facts.txt)
  list(TRANSFORM sample_files PREPEND ${QUORVALE_PACKAGE_SAMPLE}/ OUTPUT_VARIABLE sample_outputs)
  add_custom_command(OUTPUT ${sample_outputs}
    COMMAND quorvale-sample --records ${QUORVALE_PACKAGE_SAMPLE_RECORDS} --seed 1 --out ${QUORVALE_PACKAGE_SAMPLE}
    DEPENDS quorvale-sample
    COMMENT "Making the sample directory that is installed"
    VERBATIM)
  add_custom_target(package_sample ALL DEPENDS ${sample_outputs})
  install(FILES ${QUORVALE_PACKAGE_SAMPLE}/town.txt ${QUORVALE_PACKAGE_SAMPLE}/street.txt
                ${QUORVALE_PACKAGE_SAMPLE}/subscriber.txt
          DESTINATION ${QUORVALE_SAMPLE_INSTALL_DIR} COMPONENT find)
  install(CODE "quorvale_install_settings(\"${QUORVALE_PACKAGE_SAMPLE}\" \"${QUORVALE_SAMPLE_INSTALL_DIR}\" \"${CMAKE_INSTALL_SYSCONFDIR}\")"
          COMPONENT find)
  # What lintian says of the sample that does not hold for this project: in
  # the package (an install of the component), not in a whole install.
  install(FILES resources/lintian/quorvale-find DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          COMPONENT find EXCLUDE_FROM_ALL)
endif()

# The shell completions of quorvale-find, where each shell looks for them.
foreach(completion
    "quorvale-find.bash|${CMAKE_INSTALL_DATADIR}/bash-completion/completions|quorvale-find"
    "_quorvale-find|${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions|_quorvale-find"
    "quorvale-find.fish|${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d|quorvale-find.fish")
  string(REPLACE "|" ";" completion "${completion}")
  list(GET completion 0 source)
  list(GET completion 1 destination)
  list(GET completion 2 name)
  install(FILES completions/${source} DESTINATION ${destination} RENAME ${name} COMPONENT find)
endforeach()

# What the steps above installed goes into install_manifest.txt as well.
install(CODE [[
  get_property(quorvale_installed GLOBAL PROPERTY quorvale_installed)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${quorvale_installed})
]] ALL_COMPONENTS)

if(TARGET quorvale)
  install(FILES resources/quorvale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  # Installed under its component id, as AppStream looks for it.
  install(FILES resources/quorvale.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME org.quorvale.quorvale.metainfo.xml COMPONENT window)
  install(FILES resources/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME quorvale.svg COMPONENT window)
  # Bitmap sizes for menus and docks that do not scale the SVG themselves.
  find_program(QUORVALE_RSVG_CONVERT rsvg-convert)
  if(QUORVALE_RSVG_CONVERT)
    set(icon_outputs "")
    foreach(size 16 22 24 32 48 64 128 256)
      set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/quorvale.png)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${QUORVALE_RSVG_CONVERT} --width ${size} --height ${size} --output ${icon}
                ${PROJECT_SOURCE_DIR}/resources/icon.svg
        DEPENDS resources/icon.svg
        VERBATIM)
      list(APPEND icon_outputs ${icon})
      install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              COMPONENT window)
    endforeach()
    add_custom_target(icons ALL DEPENDS ${icon_outputs})
  else()
    message(STATUS "rsvg-convert not found: the icon is installed as SVG only")
  endif()
endif()

# make package: quorvale-find_VERSION_ARCH.deb and quorvale_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${quorvale_components})
set(CPACK_PACKAGE_NAME quorvale)
set(CPACK_PACKAGE_VENDOR "Quorvale")
set(CPACK_PACKAGE_CONTACT "${QUORVALE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE quorvale)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Each description's first line is its summary; an empty line parts
# paragraphs. CPack would put a summary of the project's before each unless
# it is CPack's own default, so that one is given.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(quorvale_description_of_directory
    "The directory is kept in three semicolon-separated text files (towns,
streets, subscribers) and searched by town, street, area code, number,
postal code or surname.")
set(CPACK_DEBIAN_FIND_PACKAGE_NAME quorvale-find)
set(CPACK_DEBIAN_FIND_DESCRIPTION
    "search a telephone directory from the command line
quorvale-find writes the subscribers that match its criteria as the lines
of a delimited file, or counts them.
${quorvale_description_of_directory}

A small sample directory is included; /etc/quorvale/config.xml names the
directory's files. This package needs no graphical libraries.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorvale)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "look up subscribers in a telephone directory
Quorvale shows the subscribers that match a search form in a list, and
copies them to the clipboard or saves them to a delimited file.
${quorvale_description_of_directory}

The batch program and the settings come with quorvale-find.")
# The window system plug-ins are loaded at run time: dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, quorvale-find (= ${PROJECT_VERSION})")
# The dialog's layout is measured for this face; another one may cut texts.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-liberation2")
if(TARGET quorvale-sample)
  quorvale_config_dir("${CPACK_PACKAGING_INSTALL_PREFIX}" "${CMAKE_INSTALL_SYSCONFDIR}" quorvale_package_config_dir)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "${quorvale_package_config_dir}/config.xml\n")
  set(CPACK_DEBIAN_FIND_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
endif()
include(CPack)
