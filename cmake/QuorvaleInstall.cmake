# Install-time steps that plain install() rules cannot express: the links
# into lib/quorvale and the settings file, whose data paths name the sample
# under the prefix that is installed to (cmake --install --prefix may choose
# another than the one configured, and the package installs to /usr).
#
# Included by CMakeLists.txt at configure time and by the install script.

# The folder that holds the administrator's config.xml for `prefix`:
# SYSCONFDIR/quorvale, where SYSCONFDIR (CMAKE_INSTALL_SYSCONFDIR, "etc"
# unless told otherwise) is used as it stands when absolute, is /etc for the
# prefix /usr, and lies under the prefix otherwise.
function(quorvale_config_dir prefix sysconfdir out_var)
  if(IS_ABSOLUTE "${sysconfdir}")
    set(folder "${sysconfdir}")
  elseif(prefix STREQUAL "/usr" AND sysconfdir STREQUAL "etc")
    set(folder "/etc")
  else()
    set(folder "${prefix}/${sysconfdir}")
  endif()
  set(${out_var} "${folder}/quorvale" PARENT_SCOPE)
endfunction()

function(_quorvale_install_link target link)
  set(installed "$ENV{DESTDIR}${link}")
  get_filename_component(folder "${installed}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  message(STATUS "Installing: ${installed} -> ${target}")
  file(CREATE_LINK "${target}" "${installed}" SYMBOLIC)
  set_property(GLOBAL APPEND PROPERTY quorvale_installed "${installed}")
endfunction()

# Install time: bin/PROGRAM -> ../lib/quorvale/PROGRAM for each of `programs`.
# The programs read config.xml beside their real files, which /proc/self/exe
# names through the link.
function(quorvale_install_program_links programs)
  foreach(program IN LISTS programs)
    _quorvale_install_link("../lib/quorvale/${program}" "${CMAKE_INSTALL_PREFIX}/bin/${program}")
  endforeach()
endfunction()

# Install time, when stripping (as CPack does): the program's .comment
# section too, the compilers' version strings, which strip keeps and
# Debian's own packages do without.
function(quorvale_strip_comment program objcopy)
  if(CMAKE_INSTALL_DO_STRIP AND objcopy)
    execute_process(COMMAND "${objcopy}" --remove-section=.comment
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/quorvale/${program}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()

# Install time, after the sample's files: CONFIG_DIR/config.xml and the link
# lib/quorvale/config.xml to it.
#   built_sample  the sample folder made in the build tree (its config.xml)
#   sample_dir    where the sample is installed, relative to the prefix
#   sysconfdir    CMAKE_INSTALL_SYSCONFDIR, as quorvale_config_dir takes it
function(quorvale_install_settings built_sample sample_dir sysconfdir)
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  quorvale_config_dir("${prefix}" "${sysconfdir}" config_dir)

  # The generator's settings, with the data paths of the installed sample.
  file(READ "${built_sample}/config.xml" settings)
  set(data_paths 0)
  foreach(file IN ITEMS town street subscriber)
    string(REGEX REPLACE "<${file}\\.txt>[^<]*</${file}\\.txt>"
                         "<${file}.txt>${prefix}/${sample_dir}/${file}.txt</${file}.txt>" changed "${settings}")
    if(NOT changed STREQUAL settings)
      math(EXPR data_paths "${data_paths} + 1")
    endif()
    set(settings "${changed}")
  endforeach()
  if(NOT data_paths EQUAL 3)
    message(FATAL_ERROR "${built_sample}/config.xml does not name the three data files")
  endif()
  string(REGEX REPLACE "<!--[^>]*-->"
         "<!-- Settings of Quorvale, read through the link ${prefix}/lib/quorvale/config.xml. The data paths name the small sample that comes with the program: point them at your own directory's files. -->"
         settings "${settings}")

  # An existing file holds the administrator's settings: it is kept.
  set(installed "$ENV{DESTDIR}${config_dir}/config.xml")
  if(EXISTS "${installed}")
    file(READ "${installed}" present)
    if(present STREQUAL settings)
      message(STATUS "Up-to-date: ${installed}")
    else()
      message(STATUS "Keeping: ${installed} (edited: not overwritten)")
    endif()
  else()
    message(STATUS "Installing: ${installed}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${config_dir}")
    file(WRITE "${installed}" "${settings}")
  endif()
  set_property(GLOBAL APPEND PROPERTY quorvale_installed "${installed}")

  _quorvale_install_link("${config_dir}/config.xml" "${prefix}/lib/quorvale/config.xml")
endfunction()
