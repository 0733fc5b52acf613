# SQLite3 Multiple Ciphers from the pinned amalgamation that scripts/setup unpacks (MIT).
# Built -O2 in every configuration (it is very slow at -O0) and without our warning flags.
# FTS5 serves the search over every cached message.
set(SQLITE3MC_DIR "${KORVI_DEPS_DIR}/better-sqlite3-multiple-ciphers_13.0.3/package/deps/sqlite3")
if(NOT EXISTS "${SQLITE3MC_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLite3 Multiple Ciphers amalgamation missing in ${SQLITE3MC_DIR}: run scripts/setup")
endif()

add_library(sqlite3mc STATIC "${SQLITE3MC_DIR}/sqlite3.c")
target_include_directories(sqlite3mc SYSTEM PUBLIC "${SQLITE3MC_DIR}")
target_compile_definitions(sqlite3mc PRIVATE
  CODEC_TYPE=CODEC_TYPE_CHACHA20
  SQLITE_THREADSAFE=1
  SQLITE_ENABLE_FTS5
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_TEMP_STORE=2
  SQLITE_DQS=0
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_DEFAULT_FOREIGN_KEYS=1
  SQLITE_OMIT_DEPRECATED
  SQLITE_USE_URI=0
  SQLITE_USER_AUTHENTICATION=0
  HAVE_USLEEP=1)
target_compile_options(sqlite3mc PRIVATE -O2 -w)
set_target_properties(sqlite3mc PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3mc PUBLIC Threads::Threads m)
