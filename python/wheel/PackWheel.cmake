# Packs the wheel: the package's files, the compiled engine stripped of its
# symbols and of the .comment section that names the compilers, and the
# metadata, with Debian's `python3 -m wheel pack`, which writes the RECORD
# and names the wheel by its tag.
#
# cmake -DPYTHON= -DSTRIP= -DOBJCOPY= -DNAME=quirkrank-VERSION -DSTAGE=folder
#   -DOUTPUT=wheel -DINFO=folder of METADATA and WHEEL -DLICENSE=file
#   -DFILES=package files -P PackWheel.cmake
set(root ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${root}/quirkrank ${root}/${NAME}.dist-info)
file(COPY ${FILES} DESTINATION ${root}/quirkrank)
file(GLOB modules ${root}/quirkrank/*.so)
foreach(module IN LISTS modules)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${module} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${module} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(COPY ${INFO}/METADATA ${INFO}/WHEEL ${LICENSE} DESTINATION ${root}/${NAME}.dist-info)
execute_process(COMMAND ${PYTHON} -m wheel pack --dest-dir ${STAGE} ${root}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(wheel ${OUTPUT} NAME)
if(NOT EXISTS ${STAGE}/${wheel})
  file(GLOB made ${STAGE}/*.whl)
  message(FATAL_ERROR "wheel pack made ${made}, not ${wheel}")
endif()
file(RENAME ${STAGE}/${wheel} ${OUTPUT})
