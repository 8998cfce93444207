# cmake -DIN=FILE -DOUT=FILE.gz -P Gzip.cmake: compressed as Debian wants manual pages,
# with no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
file(RENAME ${OUT}.part ${OUT})
