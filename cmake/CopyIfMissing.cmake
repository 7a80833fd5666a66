# cmake -DSRC=file -DDST=file -P CopyIfMissing.cmake: copies SRC to DST unless DST exists,
# so that settings changed in a build folder are kept.
if(NOT EXISTS "${DST}")
    file(COPY_FILE "${SRC}" "${DST}")
endif()
