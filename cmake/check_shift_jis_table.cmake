# Makes the Shift-JIS table again from Python's cp932 codec and fails when
# it differs from the one in files/: the table is the codec's, byte for
# byte.
#   cmake -DPYTHON=... -DSOURCE_DIR=... -P check_shift_jis_table.cmake
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/tools/make_shift_jis_table.py
  OUTPUT_VARIABLE made RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/make_shift_jis_table.py failed: ${status}")
endif()
file(READ ${SOURCE_DIR}/files/shift_jis_table.cpp kept)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "files/shift_jis_table.cpp is not the table cp932 gives")
endif()
