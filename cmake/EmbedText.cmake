# Run as a script: cmake -DINPUT=<file> -DOUTPUT=<file.inc> -DSYMBOL=<name> -P EmbedText.cmake
# Writes the input's bytes as a C++ array definition (plus its length), so
# that a text file of the source tree is compiled into the program unchanged.
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR length "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Made at build time from ${INPUT}; do not edit.\n"
  "extern const char ${SYMBOL}[];\nextern const unsigned long ${SYMBOL}Length;\n"
  "const char ${SYMBOL}[] = {\n${bytes}'\\0'};\n"
  "const unsigned long ${SYMBOL}Length = ${length};\n")
