# The text buffer lumo.com promises with its output redirected, in bytes: the size the man
# page, doc/readme-dos.txt and CHANGELOG.md state (the docs_agree test holds them to it). The
# DOS build fails when the program leaves less (cmake/check_buffer.cmake), and the DOS test
# runs its large cases at this size. On the console the screen's cells come out of it too.
set(LUMO_DOS_TEXT_BUFFER 50176)
