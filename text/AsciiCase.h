// Case folding of ASCII letters only: names on disk are compared byte for byte, so the bytes of
// any other character stay as they are, whatever the locale says.
#pragma once

#include <string>

// `ch` in lower case when it is an ASCII capital letter; any other byte as it is.
char LowerAscii(char ch);
// `text` with every ASCII capital letter in lower case.
std::string LowerAscii(std::string text);
