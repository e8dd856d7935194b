# Fails when the program needs FFmpeg's libraries at its start: loaded with it, they and the
# hundred-odd libraries they need cost every start a sixth of its way to the first frame, though
# only an m4a needs them (the decoder opens them then).
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT dynamic MATCHES "NEEDED[^\n]*libQt6Core")
  message(FATAL_ERROR "cannot read the libraries ${PROGRAM} needs:\n${dynamic}")
endif()
string(REGEX MATCHALL "NEEDED[^\n]*lib(avformat|avcodec|avutil|swresample)[^\n]*" ffmpeg "${dynamic}")
if(ffmpeg)
  string(REPLACE ";" "\n" ffmpeg "${ffmpeg}")
  message(FATAL_ERROR "${PROGRAM} needs FFmpeg at its start:\n${ffmpeg}")
endif()
