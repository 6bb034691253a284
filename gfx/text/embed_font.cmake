# Writes OUTPUT, a C++ source holding the bytes of INPUT as the built-in font
# image (see builtin_font.h).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initializer into lines of 32 bytes.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from builtin_font.mvec by embed_font.cmake; do not edit.
#include \"gfx/text/builtin_font.h\"

namespace {
const unsigned char kBuiltinFont[${byte_count}] = {
${bytes}
};
}  // namespace

const unsigned char* BuiltinFontImage() { return kBuiltinFont; }
size_t BuiltinFontImageSize() { return sizeof kBuiltinFont; }
")
