# cmake -DSQLITE3=... -DSCHEMA=... -DTEMPLATES=... -DACCOUNT=... -DOUTPUT=... -DBACKUP_DIR=... -P
#
# Builds the database in a temporary file beside OUTPUT and renames it into place only when every
# statement succeeded and the integrity check passes, so a failed build never leaves a half-built
# database where the station would open it.

foreach(var SQLITE3 SCHEMA TEMPLATES ACCOUNT OUTPUT BACKUP_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_database.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(data_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${data_dir}" "${BACKUP_DIR}")

set(building "${OUTPUT}.building")
file(REMOVE "${building}" "${building}-journal")

execute_process(
  COMMAND "${SQLITE3}" -bail "${building}"
          ".read \"${SCHEMA}\""
          ".read \"${TEMPLATES}\""
          ".read \"${ACCOUNT}\""
          "PRAGMA integrity_check;"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)

if(NOT result EQUAL 0 OR NOT output STREQUAL "ok\n")
  file(REMOVE "${building}")
  message(FATAL_ERROR "Building ${OUTPUT} failed (${result}):\n${errors}${output}")
endif()

# A station started from this folder keeps its data in the very file being replaced. Nothing is
# thrown away: the old database moves into BackUp/ together with its write-ahead log and
# shared-memory files (renamed alike, so SQLite still applies the log when the copy is opened).
# A leftover of an interrupted compaction is only a partial copy and is removed.
if(EXISTS "${OUTPUT}")
  string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
  get_filename_component(stem "${OUTPUT}" NAME_WE)
  set(kept "${BACKUP_DIR}/${stem}-before-rebuild-${stamp}.db")
  file(RENAME "${OUTPUT}" "${kept}")
  foreach(suffix -wal -shm)
    if(EXISTS "${OUTPUT}${suffix}")
      file(RENAME "${OUTPUT}${suffix}" "${kept}${suffix}")
    endif()
  endforeach()
  message(STATUS "The previous database was kept as ${kept}")
endif()
file(REMOVE "${OUTPUT}1")
file(RENAME "${building}" "${OUTPUT}")
