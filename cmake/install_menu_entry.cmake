# Writes a program's menu entry at install time, when the prefix is known (cmake --install
# --prefix may name another one than the configuration did), and a command in bin that
# starts the program from its installed program folder. Run through install(CODE) with
# OSTREL_PROGRAM, OSTREL_GENERIC, OSTREL_COMMENT and OSTREL_TEMPLATE set.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(TOLOWER "ostrel-${OSTREL_PROGRAM}" OSTREL_ICON)
set(OSTREL_EXEC "${CMAKE_INSTALL_PREFIX}/lib/ostrel/apps/${OSTREL_PROGRAM}")
set(entry "${root}/share/applications/${OSTREL_ICON}.desktop")
configure_file("${OSTREL_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
file(MAKE_DIRECTORY "${root}/bin")
file(CREATE_LINK "../lib/ostrel/apps/${OSTREL_PROGRAM}" "${root}/bin/${OSTREL_PROGRAM}" SYMBOLIC)
message(STATUS "Installing: ${root}/bin/${OSTREL_PROGRAM}")
